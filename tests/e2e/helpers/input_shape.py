#!/usr/bin/env python3
"""input_shape.py WINDOW [bounding]
Prints the input shape of an X window (or its bounding shape) as JSON:
[[x, y, width, height], ...] in the window's own pixels. The X server gives a
window with no shape of its own one rectangle, the whole window."""
import ctypes
import ctypes.util
import json
import sys

SHAPE_BOUNDING = 0
SHAPE_INPUT = 2


class XRectangle(ctypes.Structure):
    _fields_ = [("x", ctypes.c_short), ("y", ctypes.c_short),
                ("width", ctypes.c_ushort), ("height", ctypes.c_ushort)]


def main():
    window = int(sys.argv[1], 0)
    kind = SHAPE_BOUNDING if sys.argv[2:] == ["bounding"] else SHAPE_INPUT
    x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    xext = ctypes.CDLL(ctypes.util.find_library("Xext") or "libXext.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    xext.XShapeGetRectangles.restype = ctypes.POINTER(XRectangle)
    xext.XShapeGetRectangles.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int,
                                         ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int)]
    display = x11.XOpenDisplay(None)
    if not display:
        sys.exit("no display")
    count = ctypes.c_int(0)
    ordering = ctypes.c_int(0)
    rects = xext.XShapeGetRectangles(display, window, kind,
                                     ctypes.byref(count), ctypes.byref(ordering))
    out = [[rects[i].x, rects[i].y, rects[i].width, rects[i].height] for i in range(count.value)]
    if rects:
        x11.XFree(rects)
    print(json.dumps(out))


main()
