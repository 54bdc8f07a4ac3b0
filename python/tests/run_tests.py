#!/usr/bin/env python3
"""Runs the module's tests with pytest (CTest: python_module); skips with status 77 where
pytest, numpy or pandas is missing.

    run_tests.py TESTS_FOLDER [pytest options...]
"""
import sys

try:
    import numpy  # noqa: F401
    import pandas  # noqa: F401
    import pytest
except ImportError as error:
    print("skipped: %s (Debian: apt-get install python3-pytest python3-pandas python3-numpy)" % error)
    sys.exit(77)

sys.exit(pytest.main(["-q", "-p", "no:cacheprovider", *sys.argv[1:]]))
