# SPDX-License-Identifier: MIT
# The wheel holds quvin.so (or quvin.dll): it is a platform wheel, installed
# into platlib and tagged for the platform it was built on. The Python code
# works with any Python 3, hence py3-none-<platform>.
from setuptools import Distribution, setup
from wheel.bdist_wheel import bdist_wheel


class BinaryDistribution(Distribution):
    def has_ext_modules(self):
        return True


class PlatformWheel(bdist_wheel):
    def get_tag(self):
        return "py3", "none", super().get_tag()[2]


setup(distclass=BinaryDistribution, cmdclass={"bdist_wheel": PlatformWheel})
