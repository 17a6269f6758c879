"""What the module's tests are given by CTest: the program to compare with, and
the files (one path a line in the file VORLANTHE_TEST_FILES names)."""
import os

import pytest


def pytest_configure(config):
    config.addinivalue_line("markers", "cluster: starts a Dask cluster")


@pytest.fixture(scope="session")
def program():
    return os.environ["VORLANTHE_PROGRAM"]


@pytest.fixture(scope="session")
def midi_files():
    with open(os.environ["VORLANTHE_TEST_FILES"]) as f:
        return [line.strip() for line in f if line.strip()]
