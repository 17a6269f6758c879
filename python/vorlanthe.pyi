"""Vorlanthe: makes Standard MIDI Files smaller; they still play the same."""
import os
from typing import Any, Dict, Literal, Optional, Union

__version__: str

Layout = Optional[Literal["keep", "one-track", "per-channel"]]
Status = Literal["full", "partial", "failed", "kept"]
PathType = Union[str, bytes, "os.PathLike[str]", "os.PathLike[bytes]"]


class Result:
    """What convert() gives back."""
    output: Optional[bytes]
    status: Status
    exit_status: int
    report: Dict[str, Any]
    console: str
    plot: Optional[str]


def convert(data: Union[bytes, bytearray, memoryview], *, layout: Layout = None, meta: int = 3,
            division: int = 24, max_shift_ms: Optional[float] = None, drop_redundant: bool = False,
            never_larger: bool = False, verify: bool = False, plot: bool = False) -> Result: ...


def convert_file(path: PathType, output: Optional[PathType] = None, *, layout: Layout = None, meta: int = 3,
                 division: int = 24, max_shift_ms: Optional[float] = None, drop_redundant: bool = False,
                 never_larger: bool = False, verify: bool = False,
                 plot: Optional[PathType] = None) -> Dict[str, Any]: ...
