# SPDX-License-Identifier: MIT
# The wheel holds quvin.so (or quvin.dll): it is a platform wheel, installed
# into platlib. The Python code works with any Python 3, hence
# py3-none-<platform>; QUVIN_WHEEL_PLATFORM gives the platform tag of the
# library staged (build_wheel.py sets it), else the tag of the platform
# building it.
import os

from setuptools import Distribution, setup
from wheel.bdist_wheel import bdist_wheel


class BinaryDistribution(Distribution):
    def has_ext_modules(self):
        return True


class PlatformWheel(bdist_wheel):
    def get_tag(self):
        return "py3", "none", os.environ.get("QUVIN_WHEEL_PLATFORM") or super().get_tag()[2]


setup(distclass=BinaryDistribution, cmdclass={"bdist_wheel": PlatformWheel})
