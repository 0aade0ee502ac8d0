#!/usr/bin/env python3
"""Watches a program's windows on a real X display (Xvfb) and says whether they stay put.

    tools/xcheck/xwatch.py [--samples 60] [--every-ms 50] [--shots DIR] [--shot-every K] NAME...

Every sample finds each top-level window whose title holds one of the NAMEs and records its
native window id, whether it is viewable, its place and size on the screen and, with a window
manager, the place and size of its frame (the window manager's title bar and border). For the first
NAME (the main window) it also reads the screen over the window and counts the black pixels
there: a window that is made anew or unmapped between two samples shows as a new id, an
unviewable sample or a screen area gone black. With --shots every K-th sample's screen area of
the main window is written as a PNG. A sample takes some 10 to 40 ms of its own, so samples
stand about 50 to 70 ms apart; the summary gives the real spacing.

The summary at the end gives, per window: the samples it was viewable in, the ids it had, the
places it stood at (the client's and the frame's), the range of the black share of its area, and
in how many viewable samples the window with its frame reached off the screen. The exit code is
1 when the main window was not viewable in every sample or had more than one id or place, or
when a window reached off the screen.

Only the X client library (libX11) is used, through ctypes; this is a tool for a person's check
on a display, not part of the test suite.
"""
import argparse
import array
import ctypes
import ctypes.util
import os
import signal
import struct
import sys
import time
import zlib

x = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11") or "libX11.so.6")

Window = ctypes.c_ulong
Atom = ctypes.c_ulong


class XWindowAttributes(ctypes.Structure):
    _fields_ = [
        ("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int), ("height", ctypes.c_int),
        ("border_width", ctypes.c_int), ("depth", ctypes.c_int), ("visual", ctypes.c_void_p),
        ("root", Window), ("c_class", ctypes.c_int), ("bit_gravity", ctypes.c_int),
        ("win_gravity", ctypes.c_int), ("backing_store", ctypes.c_int),
        ("backing_planes", ctypes.c_ulong), ("backing_pixel", ctypes.c_ulong),
        ("save_under", ctypes.c_int), ("colormap", ctypes.c_ulong), ("map_installed", ctypes.c_int),
        ("map_state", ctypes.c_int), ("all_event_masks", ctypes.c_long),
        ("your_event_mask", ctypes.c_long), ("do_not_propagate_mask", ctypes.c_long),
        ("override_redirect", ctypes.c_int), ("screen", ctypes.c_void_p),
    ]


class XImage(ctypes.Structure):
    _fields_ = [
        ("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
        ("format", ctypes.c_int), ("data", ctypes.POINTER(ctypes.c_char)),
        ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
        ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int),
        ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int),
    ]


x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XDefaultRootWindow.restype = Window
x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x.XInternAtom.restype = Atom
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x.XQueryTree.argtypes = [ctypes.c_void_p, Window, ctypes.POINTER(Window), ctypes.POINTER(Window),
                         ctypes.POINTER(ctypes.POINTER(Window)), ctypes.POINTER(ctypes.c_uint)]
x.XGetWindowAttributes.argtypes = [ctypes.c_void_p, Window, ctypes.POINTER(XWindowAttributes)]
x.XTranslateCoordinates.argtypes = [ctypes.c_void_p, Window, Window, ctypes.c_int, ctypes.c_int,
                                    ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int),
                                    ctypes.POINTER(Window)]
x.XGetWindowProperty.argtypes = [ctypes.c_void_p, Window, Atom, ctypes.c_long, ctypes.c_long, ctypes.c_int,
                                 Atom, ctypes.POINTER(Atom), ctypes.POINTER(ctypes.c_int),
                                 ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_ulong),
                                 ctypes.POINTER(ctypes.POINTER(ctypes.c_ubyte))]
x.XFree.argtypes = [ctypes.c_void_p]
x.XGetImage.restype = ctypes.POINTER(XImage)
x.XGetImage.argtypes = [ctypes.c_void_p, Window, ctypes.c_int, ctypes.c_int, ctypes.c_uint, ctypes.c_uint,
                        ctypes.c_ulong, ctypes.c_int]
x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
x.XSetErrorHandler.argtypes = [ctypes.c_void_p]

ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(lambda d, e: 0)
ALL_PLANES = ctypes.c_ulong(-1).value
Z_PIXMAP = 2


class Display:
    def __init__(self):
        self.d = x.XOpenDisplay(None)
        if not self.d:
            sys.exit("xwatch: cannot open the display %r" % os.environ.get("DISPLAY"))
        x.XSetErrorHandler(ctypes.cast(ERROR_HANDLER, ctypes.c_void_p))  # a window gone is no failure
        self.root = x.XDefaultRootWindow(self.d)
        self.atoms = {n: x.XInternAtom(self.d, n.encode(), 0)
                      for n in ("_NET_WM_NAME", "WM_NAME", "UTF8_STRING", "_NET_FRAME_EXTENTS")}
        a = self.attributes(self.root)
        self.screen = (a.width, a.height)

    def children(self, w):
        root, parent = Window(), Window()
        kids = ctypes.POINTER(Window)()
        n = ctypes.c_uint()
        if not x.XQueryTree(self.d, w, ctypes.byref(root), ctypes.byref(parent), ctypes.byref(kids), ctypes.byref(n)):
            return []
        out = [kids[i] for i in range(n.value)]
        if kids:
            x.XFree(kids)
        return out

    def prop(self, w, name, kind=0):
        t, fmt, n, left = Atom(), ctypes.c_int(), ctypes.c_ulong(), ctypes.c_ulong()
        data = ctypes.POINTER(ctypes.c_ubyte)()
        if x.XGetWindowProperty(self.d, w, self.atoms[name], 0, 4096, 0, kind, ctypes.byref(t), ctypes.byref(fmt),
                                ctypes.byref(n), ctypes.byref(left), ctypes.byref(data)) != 0 or not data:
            return None
        size = {8: 1, 16: 2, 32: ctypes.sizeof(ctypes.c_long)}.get(fmt.value, 1)
        raw = ctypes.string_at(data, n.value * size)
        x.XFree(data)
        if fmt.value == 32:
            return list(struct.unpack("%dl" % n.value, raw))
        return raw

    def title(self, w):
        t = self.prop(w, "_NET_WM_NAME") or self.prop(w, "WM_NAME")
        return t.decode("utf-8", "replace") if isinstance(t, bytes) else ""

    def attributes(self, w):
        a = XWindowAttributes()
        if not x.XGetWindowAttributes(self.d, w, ctypes.byref(a)):
            return None
        return a

    def on_root(self, w):
        rx, ry, child = ctypes.c_int(), ctypes.c_int(), Window()
        x.XTranslateCoordinates(self.d, w, self.root, 0, 0, ctypes.byref(rx), ctypes.byref(ry), ctypes.byref(child))
        return rx.value, ry.value

    def clients(self):
        """(top-level window below the root, client window with a title) for every titled window."""
        out = []
        for top in self.children(self.root):
            stack = [top]
            depth = 0
            while stack and depth < 4:  # a window manager's frame holds the client a level or two down
                nxt = []
                for w in stack:
                    t = self.title(w)
                    if t:
                        out.append((top, w, t))
                    else:
                        nxt.extend(self.children(w))
                stack, depth = nxt, depth + 1
        return out

    def black_share(self, rect):
        """The share of pure black pixels on the screen over rect (clipped to the screen)."""
        x0, y0, w, h = rect
        x1, y1 = max(0, x0), max(0, y0)
        x2, y2 = min(self.screen[0], x0 + w), min(self.screen[1], y0 + h)
        if x2 <= x1 or y2 <= y1:
            return 1.0, None
        img = x.XGetImage(self.d, self.root, x1, y1, x2 - x1, y2 - y1, ALL_PLANES, Z_PIXMAP)
        if not img:
            return 1.0, None
        im = img.contents
        raw = ctypes.string_at(im.data, im.bytes_per_line * im.height)
        width, height, bpl = im.width, im.height, im.bytes_per_line
        x.XFree(im.data)
        x.XFree(img)
        if bpl != width * 4:
            raw = b"".join(raw[r * bpl:r * bpl + width * 4] for r in range(height))
        # 32 bits a pixel: blue, green, red and a pad byte the server may fill
        b = bytearray(raw)
        b[3::4] = bytes(len(b) // 4)
        black = array.array("I", bytes(b)).count(0)
        return black / float(width * height), (width, height, raw)


def write_png(path, width, height, raw):
    rgb = bytearray(width * height * 3)
    rgb[0::3], rgb[1::3], rgb[2::3] = raw[2::4], raw[1::4], raw[0::4]
    rows = b"".join(b"\x00" + bytes(rgb[r * width * 3:(r + 1) * width * 3]) for r in range(height))

    def chunk(kind, data):
        c = kind + data
        return struct.pack(">I", len(data)) + c + struct.pack(">I", zlib.crc32(c) & 0xFFFFFFFF)

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(rows, 3)) + chunk(b"IEND", b""))


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("names", nargs="+", help="part of a window title to watch; the first is the main window")
    ap.add_argument("--samples", type=int, default=60)
    ap.add_argument("--every-ms", type=int, default=50)
    ap.add_argument("--shots", help="folder for PNGs of the main window's screen area")
    ap.add_argument("--shot-every", type=int, default=10)
    ap.add_argument("--no-pixels", action="store_true", help="do not read the screen (faster samples)")
    ap.add_argument("--quiet", action="store_true", help="only the summary")
    a = ap.parse_args()
    d = Display()
    if a.shots:
        os.makedirs(a.shots, exist_ok=True)
    seen = {n: {"samples": 0, "viewable": 0, "ids": [], "places": [], "frames": [], "black": [], "off": 0,
                "title": ""} for n in a.names}
    known = {}  # name -> (top, client, title) found last
    signal.signal(signal.SIGTERM, lambda *_: (_ for _ in ()).throw(KeyboardInterrupt()))
    start = time.monotonic()
    last, gap, done = start, 0.0, 0

    def find(n):
        for top, w, t in d.clients():
            if not t.startswith("Qt ") and n in t:  # not the toolkit's own hidden helper windows
                return top, w, t
        return None

    try:
        for i in range(a.samples):
            due = start + i * a.every_ms / 1000.0
            time.sleep(max(0.0, due - time.monotonic()))
            now = time.monotonic()
            gap, last = max(gap, now - last), now
            for k, n in enumerate(a.names):
                r = seen[n]
                r["samples"] += 1
                hit = known.get(n)
                at = ta = None
                if hit:
                    at, ta = d.attributes(hit[1]), d.attributes(hit[0])
                # Looked for again when it is gone, unmapped or was never found (a window made
                # anew has another id; a window manager may have framed it since).
                gone = not hit or at is None or ta is None
                unmapped = not gone and (at.map_state != 2 or ta.map_state != 2)
                if gone or (unmapped and (k == 0 or i % 20 == 0)):
                    hit = find(n)
                    if hit:
                        known[n] = hit
                        at, ta = d.attributes(hit[1]), d.attributes(hit[0])
                if hit is None or at is None or ta is None:
                    if not a.quiet:
                        print("%4d %-24s missing" % (i, n[:24]), flush=True)
                    continue
                top, w, t = hit
                r["title"] = t
                viewable = at.map_state == 2 and ta.map_state == 2
                wx, wy = d.on_root(w)
                place = (wx, wy, at.width, at.height)
                frame = (ta.x, ta.y, ta.width + 2 * ta.border_width, ta.height + 2 * ta.border_width)
                if w not in r["ids"]:
                    r["ids"].append(w)
                if place not in r["places"]:
                    r["places"].append(place)
                if frame not in r["frames"]:
                    r["frames"].append(frame)
                r["viewable"] += viewable
                onscreen = (frame[0] >= 0 and frame[1] >= 0 and frame[0] + frame[2] <= d.screen[0] and
                            frame[1] + frame[3] <= d.screen[1])
                r["off"] += viewable and not onscreen
                share = None
                if k == 0 and viewable and not a.no_pixels:
                    share, pix = d.black_share(place)
                    r["black"].append(share)
                    if a.shots and pix and i % a.shot_every == 0:
                        write_png(os.path.join(a.shots, "%03d.png" % i), *pix)
                if not a.quiet:
                    print("%4d %-24s id=0x%x %s window=%d,%d %dx%d frame=%d,%d %dx%d%s%s" % (
                        i, n[:24], w, "viewable" if viewable else "NOT viewable", *place, *frame,
                        "" if share is None else " black=%.1f%%" % (100 * share),
                        "" if onscreen else " OFF SCREEN"), flush=True)
            done = i + 1
    except KeyboardInterrupt:
        pass
    bad = False
    print("screen %dx%d, %d samples %d ms apart asked, %d taken in %.1f s (largest gap %d ms)" % (
        d.screen[0], d.screen[1], a.samples, a.every_ms, done, time.monotonic() - start, 1000 * gap))
    for k, n in enumerate(a.names):
        r = seen[n]
        black = (" black %.1f..%.1f%%" % (100 * min(r["black"]), 100 * max(r["black"]))) if r["black"] else ""
        print("%s [%s]: viewable %d/%d, ids %d, window places %s, frames %s, off screen %d%s" % (
            n, r["title"], r["viewable"], r["samples"], len(r["ids"]),
            " ".join("%d,%d %dx%d" % p for p in r["places"]) or "-",
            " ".join("%d,%d %dx%d" % p for p in r["frames"]) or "-", r["off"], black), flush=True)
        if k == 0:
            bad = r["viewable"] != r["samples"] or len(r["ids"]) != 1 or len(r["places"]) != 1
        bad = bad or r["off"] > 0
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
