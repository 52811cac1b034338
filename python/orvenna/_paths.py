"""The package's errors for files and folders that are not there: subclasses of the
standard OSError kinds, so that ``except FileNotFoundError`` catches them, and of the
package's own error, with the path in ``filename`` and in the message."""

from __future__ import annotations

import errno
import os
from typing import Union

from ._library import OrvennaError


class OutputFolderError(NotADirectoryError, OrvennaError):
    """The folder a file is to be written into does not exist (or is not a folder).
    ``filename`` is the file that was to be written."""

    def __str__(self) -> str:
        return str(self.strerror)


def check_output_folder(path: Union[str, os.PathLike]) -> None:
    """Raises :class:`OutputFolderError` unless the folder of ``path`` exists."""
    name = os.fspath(path)
    folder = os.path.dirname(name) or "."
    if not os.path.isdir(folder):
        raise OutputFolderError(errno.ENOTDIR, f"cannot write {name}: the folder {folder} does not exist", name)
