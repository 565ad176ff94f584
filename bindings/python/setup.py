# SPDX-License-Identifier: MIT
# The wheel holds quvin.so (or quvin.dll), so it is tagged for the platform
# it was built on; the Python code works with any Python 3, hence py3-none.
from setuptools import setup
from wheel.bdist_wheel import bdist_wheel


class PlatformWheel(bdist_wheel):
    def finalize_options(self):
        super().finalize_options()
        self.root_is_pure = False

    def get_tag(self):
        return "py3", "none", super().get_tag()[2]


setup(cmdclass={"bdist_wheel": PlatformWheel})
