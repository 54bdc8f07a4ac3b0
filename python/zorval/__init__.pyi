# Type stubs of the package zorval (the docstrings are in __init__.py).
import datetime
import os
from typing import Any, Iterable, Literal, Mapping, Optional, Union

import numpy as np
import pandas as pd

TimeLike = Union[str, datetime.date, datetime.datetime, pd.Timestamp, np.datetime64]
Times = Union[pd.DatetimeIndex, np.ndarray, pd.Series, Iterable[TimeLike]]
Kind = Optional[Literal["tide", "current"]]
Nodal = Optional[Literal["year", "continuous"]]

def set_data(folder: Union[str, os.PathLike[str], None]) -> None: ...

class Station:
    name: str
    id: str
    kind: Literal["tide", "current"]
    type: Literal["reference", "subordinate"]
    latitude: float
    longitude: float
    zone: str
    region: str
    country: str
    source: str
    licence: Optional[str]
    chart_datum: Optional[str]
    datums: dict[str, float]
    reference: Optional[str]
    record: dict[str, Any]
    @classmethod
    def from_json(cls, path_or_dict: Union[str, os.PathLike[str], Mapping[str, Any]]) -> Station: ...
    def extremes(self, start: TimeLike, end: TimeLike, *, datum: Optional[str] = ...,
                 units: Optional[str] = ..., nodal: Nodal = ...) -> pd.DataFrame: ...
    def heights(self, times: Times, *, datum: Optional[str] = ..., units: Optional[str] = ...,
                nodal: Nodal = ...) -> pd.Series: ...
    def at(self, time: TimeLike, *, datum: Optional[str] = ..., units: Optional[str] = ...,
           nodal: Nodal = ...) -> dict[str, Any]: ...
    def level_windows(self, level: float, start: TimeLike, end: TimeLike, *, datum: Optional[str] = ...,
                      units: Optional[str] = ..., nodal: Nodal = ...) -> pd.DataFrame: ...

def station(id_or_name: str, kind: Kind = ...) -> Station: ...
def search(text: str, kind: Kind = ...) -> pd.DataFrame: ...
def nearest(lat: float, lon: float, kind: Kind = ..., count: int = ...) -> pd.DataFrame: ...
def sky(lat: float, lon: float, start: TimeLike, end: TimeLike) -> pd.DataFrame: ...
def analyse(heights: pd.Series, *, rayleigh: float = ..., constituents: list[str] | None = ..., infer: list[str] | None = ...,
            method: str = ..., trend: bool = ..., white: bool = ..., nodal: str = ..., name: str = ..., id: str = ...,
            lat: float = ..., lon: float = ..., zone: str = ...) -> pd.DataFrame: ...
