#!/usr/bin/python3
"""Asks the window with the given id to close, as a window manager's close button does."""
import sys

from Xlib import X, display
from Xlib.protocol import event

dpy = display.Display()
window = dpy.create_resource_object("window", int(sys.argv[1]))
protocols = dpy.intern_atom("WM_PROTOCOLS")
delete = dpy.intern_atom("WM_DELETE_WINDOW")
message = event.ClientMessage(window=window, client_type=protocols, data=(32, [delete, X.CurrentTime, 0, 0, 0]))
window.send_event(message, event_mask=X.NoEventMask)
dpy.flush()
