"""A drag source as a file manager is one: it offers files as "text/uri-list" over the X
drag-and-drop protocol to the window under a point of the screen and drops them there.
xdotool cannot drag files, and Wine turns such a drop into WM_DROPFILES.

    /usr/bin/python3 xdnd_source.py X Y FILE...
"""
import select
import sys
import time
import urllib.parse

from Xlib import X, Xatom, display
from Xlib.protocol import event

XDND_VERSION = 5
ATOMS = ["XdndAware", "XdndSelection", "XdndEnter", "XdndPosition", "XdndStatus", "XdndLeave", "XdndDrop",
         "XdndFinished", "XdndActionCopy", "text/uri-list", "TARGETS"]


def uri_list(paths):
    return "".join("file://" + urllib.parse.quote(p) + "\r\n" for p in paths).encode()


class DropResult:
    def __init__(self):
        self.target = None      # the X window that took part
        self.accepted = None    # what its last status said
        self.finished = False   # whether it said it was done
        self.requests = []      # the types it asked the data in

    def __repr__(self):
        return "DropResult(target=%s, accepted=%s, finished=%s, requests=%s)" % (
            self.target and hex(self.target), self.accepted, self.finished, self.requests)


class Source:
    def __init__(self):
        self.d = display.Display()
        self.root = self.d.screen().root
        self.atom = {n: self.d.intern_atom(n) for n in ATOMS}
        self.window = self.root.create_window(-10, -10, 1, 1, 0, X.CopyFromParent)

    def close(self):
        self.window.destroy()
        self.d.close()

    def aware(self, w):
        try:
            p = w.get_full_property(self.atom["XdndAware"], Xatom.ATOM)
        except Exception:
            return None
        return p.value[0] if p and len(p.value) else None

    def target_at(self, x, y):
        """The topmost mapped window under the point that speaks the protocol, or None."""
        def search(w):
            try:
                children = w.query_tree().children
            except Exception:
                return None
            for child in reversed(children):  # topmost first
                try:
                    a = child.get_attributes()
                    g = child.get_geometry()
                    t = child.translate_coords(self.root, 0, 0)  # the child's origin on the root
                except Exception:
                    continue
                if a.map_state != X.IsViewable:
                    continue
                ox, oy = -t.x, -t.y
                if not (ox <= x < ox + g.width and oy <= y < oy + g.height):
                    continue
                if self.aware(child) is not None:
                    return child
                inner = search(child)
                if inner is not None:
                    return inner
                return None  # the topmost window there hides whatever lies below
            return None
        return search(self.root)

    def send(self, target, kind, *data):
        data = list(data) + [0] * (5 - len(data))
        ev = event.ClientMessage(window=target, client_type=self.atom[kind], data=(32, data))
        target.send_event(ev, event_mask=0)
        self.d.flush()

    def answer(self, ev, payload, result):
        result.requests.append(self.d.get_atom_name(ev.target))
        prop = ev.property or ev.target
        if ev.target == self.atom["text/uri-list"]:
            ev.requestor.change_property(prop, ev.target, 8, payload)
        elif ev.target == self.atom["TARGETS"]:
            ev.requestor.change_property(prop, Xatom.ATOM, 32, [self.atom["text/uri-list"]])
        else:
            prop = X.NONE
        reply = event.SelectionNotify(time=ev.time, requestor=ev.requestor, selection=ev.selection,
                                      target=ev.target, property=prop)
        ev.requestor.send_event(reply, event_mask=0)
        self.d.flush()

    def pump(self, payload, result, until, timeout):
        """Answers the target until until(event) holds or the time runs out."""
        end = time.time() + timeout
        while time.time() < end:
            if not self.d.pending_events():
                select.select([self.d.fileno()], [], [], 0.05)
                if not self.d.pending_events():
                    continue
            ev = self.d.next_event()
            if ev.type == X.SelectionRequest:
                self.answer(ev, payload, result)
            elif ev.type == X.ClientMessage and ev.client_type == self.atom["XdndStatus"]:
                result.accepted = bool(ev.data[1][1] & 1)
                if until("status"):
                    return True
            elif ev.type == X.ClientMessage and ev.client_type == self.atom["XdndFinished"]:
                result.finished = True
                if until("finished"):
                    return True
        return False

    def drop(self, x, y, paths, timeout=10):
        result = DropResult()
        target = self.target_at(x, y)
        if target is None:
            return result
        result.target = target.id
        version = min(XDND_VERSION, self.aware(target))
        payload = uri_list(paths)
        self.window.set_selection_owner(self.atom["XdndSelection"], X.CurrentTime)
        self.d.flush()
        src = self.window.id
        self.send(target, "XdndEnter", src, version << 24, self.atom["text/uri-list"])
        self.send(target, "XdndPosition", src, 0, (x << 16) | y, X.CurrentTime, self.atom["XdndActionCopy"])
        self.pump(payload, result, lambda what: what == "status", timeout)
        if not result.accepted:
            self.send(target, "XdndLeave", src)
            return result
        self.send(target, "XdndDrop", src, 0, X.CurrentTime)
        self.pump(payload, result, lambda what: what == "finished", timeout)
        return result


def drop(x, y, paths, timeout=10):
    s = Source()
    try:
        return s.drop(x, y, paths, timeout)
    finally:
        s.close()


if __name__ == "__main__":
    print(drop(int(sys.argv[1]), int(sys.argv[2]), sys.argv[3:]))
