"""Finding the libraries and the code tables, each in a fresh interpreter."""

import os
import shutil
import subprocess
import sys

import ocrkernel

SHOW = "import ocrkernel; print(ocrkernel.library_paths()[1]); print(ocrkernel.code_table_dir())"


def run(env_changes, cwd):
    """Runs SHOW in a fresh interpreter from cwd with the environment changed
    (None removes a variable)."""
    env = dict(os.environ)
    for name, value in env_changes.items():
        env.pop(name, None)
        if value is not None:
            env[name] = value
    return subprocess.run([sys.executable, "-c", SHOW], env=env, cwd=cwd, capture_output=True,
                          text=True)


def test_a_library_folder_without_the_libraries_is_an_error(tmp_path):
    done = run({"OCRKERNEL_LIBRARY_DIR": str(tmp_path)}, tmp_path)
    assert done.returncode != 0
    assert "LibraryNotFoundError" in done.stderr and str(tmp_path) in done.stderr


def test_the_installed_folders_are_found_relative_to_the_package(tmp_path):
    # A package beside the loaded libraries, as an installation lays it out:
    # the folders recorded relative to the package's own.
    library_dir = os.path.dirname(os.path.realpath(ocrkernel.library_paths()[1]))
    tables = tmp_path / "share" / "codetables"
    tables.mkdir(parents=True)
    package = tmp_path / "site" / "ocrkernel"
    shutil.copytree(os.path.dirname(ocrkernel.__file__), package,
                    ignore=shutil.ignore_patterns("__pycache__", "_install_paths.py"))
    (package / "_install_paths.py").write_text(
        "LIBRARY_DIR = %r\nCODETABLE_DIR = %r\n"
        % (os.path.relpath(library_dir, package), os.path.join("..", "..", "share", "codetables")))
    done = run({"OCRKERNEL_LIBRARY_DIR": None, "OCRKERNEL_CODETABLE_DIR": None,
                "PYTHONPATH": str(tmp_path / "site")}, tmp_path)
    assert done.returncode == 0, done.stderr
    kernel_path, folder = done.stdout.split("\n")[:2]
    assert os.path.dirname(os.path.realpath(kernel_path)) == library_dir
    assert folder == str(tables) + os.sep
