#!/usr/bin/env python3
# Asks an X window to close as a window manager's close button does: WM_DELETE_WINDOW.
# Usage: closewindow.py WINDOW-ID
import sys

from Xlib import X, display, protocol

screen = display.Display()
window = screen.create_resource_object("window", int(sys.argv[1]))
event = protocol.event.ClientMessage(
    window=window,
    client_type=screen.intern_atom("WM_PROTOCOLS"),
    data=(32, [screen.intern_atom("WM_DELETE_WINDOW"), X.CurrentTime, 0, 0, 0]),
)
window.send_event(event, event_mask=X.NoEventMask)
screen.flush()
