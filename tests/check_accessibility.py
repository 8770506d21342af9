#!/usr/bin/python3
"""Reads the application's window as a screen reader does, over AT-SPI, and
checks what a user who cannot see it needs: the caption buttons can be found
and pressed, the notification bars are announced, the headers dialog is a
modal dialog that hides what it covers, and a capture and a run say what they
found. Run inside a D-Bus session with an X display:

    check_accessibility.py PROGRAM
"""
import os
import select
import subprocess
import sys
import tempfile
import time

import pyatspi
from gi.repository import GLib

PROGRAM = sys.argv[1]
SKIP = 77  # ctest's SKIP_RETURN_CODE for this test
GUARD = 20.0  # seconds any one expectation may take to hold

events = []
context = GLib.MainContext.default()


def on_event(event):
    try:
        events.append((event.type, event.detail1, event.source.getRole(), event.source.name))
    except Exception:  # the source may already be gone
        pass


def pump(seconds=0.05):
    end = time.monotonic() + seconds
    while True:
        while context.iteration(False):
            pass
        if time.monotonic() >= end:
            return
        time.sleep(0.02)


def wait_for(what, probe):
    """Pumps events until probe() gives something true; fails after GUARD."""
    end = time.monotonic() + GUARD
    while time.monotonic() < end:
        pump()
        try:
            found = probe()
        except Exception:  # a node that went away while it was read
            found = None
        if found:
            return found
    raise AssertionError(f"timed out waiting for {what}")


def children(node):
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            yield child


def find_all(node, predicate):
    found = [node] if predicate(node) else []
    for child in children(node):
        found += find_all(child, predicate)
    return found


# Roles are compared as AT-SPI's values: their names change between versions
# (a push button is "push button" in at-spi2-core 2.46, "button" in 2.56).
def find(node, role, name=None):
    matches = find_all(node, lambda n: n.getRole() == role and (name is None or n.name == name))
    return matches[0] if matches else None


def states(node):
    return {pyatspi.stateToString(s) for s in node.getState().getStates()}


def actions(node):
    try:
        action = node.queryAction()
    except NotImplementedError:
        return []
    return [action.getName(i) for i in range(action.nActions)]


def press(node):
    action = node.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    action.doAction(names.index("Press"))


def application():
    desktop = pyatspi.Registry.getDesktop(0)
    for app in children(desktop):
        if app.name == "com.zmorvan.Pellmire":
            return app
    return None


def frame(app):
    return next((w for w in children(app) if w.name == "Pellmire By Z-MORVAN"), None)


def heard(kind, role, name=None):
    return any(e[0] == kind and e[1] == 1 and e[2] == role and (name is None or e[3] == name) for e in events)


def item_names(window):
    assets = find(window, pyatspi.ROLE_LIST)
    return sorted(item.name for item in children(assets)) if assets else []


results = []


def fail(reason):
    raise AssertionError(reason)


def expect(description, check):
    try:
        check()
        results.append((True, description, ""))
    except Exception as error:  # one failed expectation does not hide the others
        results.append((False, description, f"{type(error).__name__}: {error}"))


def main():
    if not os.environ.get("DBUS_SESSION_BUS_ADDRESS"):
        print("SKIP  no D-Bus session bus: the accessibility bus cannot start without one")
        return SKIP
    work = tempfile.mkdtemp(prefix="pellmire-a11y-")
    site = os.path.join(work, "site")
    folder = os.path.join(work, "copy")
    os.makedirs(site)
    os.makedirs(folder)
    with open(os.path.join(site, "index.html"), "w") as page:
        page.write('<html><img src="a.png"><script src="missing.js"></script></html>\n')
    with open(os.path.join(site, "a.png"), "wb") as image:
        image.write(b"\x89PNG\r\n\x1a\n")

    # Unbuffered: Python 3.13 keeps the server's first line in its buffer
    # when the output is a pipe.
    server = subprocess.Popen([sys.executable, "-u", "-m", "http.server", "--bind", "127.0.0.1", "--directory", site,
                               "0"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    program = None
    try:
        if not select.select([server.stdout], [], [], GUARD)[0]:
            fail("the page server did not say its port")
        line = server.stdout.readline()  # "Serving HTTP on 127.0.0.1 port N ..."
        port = line.split(" port ")[1].split()[0]
        address = f"http://127.0.0.1:{port}/index.html"

        pyatspi.Registry.registerEventListener(
            on_event, "object:state-changed:showing", "object:property-change:accessible-name")
        environment = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
        program = subprocess.Popen([PROGRAM], env=environment, stderr=subprocess.DEVNULL)
        app = wait_for("the application on the accessibility bus", application)
        window = wait_for("its window", lambda: frame(app))
        wait_for("the page address field", lambda: find(window, pyatspi.ROLE_TEXT, "Page address"))
        expect("the window is a frame", lambda: window.getRole() == pyatspi.ROLE_FRAME or fail(window.getRoleName()))

        def caption_buttons():
            for name in ("Minimize", "Close"):
                button = find(window, pyatspi.ROLE_PUSH_BUTTON, name)
                assert button is not None, f"no push button named {name}"
                assert "Press" in actions(button), f"{name} has actions {actions(button)}"
        expect("caption buttons are push buttons with a Press action", caption_buttons)

        def invalid_address_alert():
            press(find(window, pyatspi.ROLE_PUSH_BUTTON, "Download"))
            alert = wait_for("an alert", lambda: find(window, pyatspi.ROLE_ALERT))
            assert alert.name == "Error\nPlease enter a valid URL", repr(alert.name)
            wait_for("the alert's showing event", lambda: heard("object:state-changed:showing", pyatspi.ROLE_ALERT))
        expect("Download on an invalid address shows an announced alert", invalid_address_alert)

        def headers_dialog():
            press(find(window, pyatspi.ROLE_PUSH_BUTTON, "Request headers"))
            dialog = wait_for("a dialog", lambda: find(window, pyatspi.ROLE_DIALOG))
            assert dialog.name == "Add Headers", repr(dialog.name)
            assert "modal" in states(dialog), states(dialog)
            covered = [find(window, pyatspi.ROLE_TEXT, "Page address"),
                       find(window, pyatspi.ROLE_PUSH_BUTTON, "Download"),
                       find(window, pyatspi.ROLE_PUSH_BUTTON, "Minimize")]
            assert covered == [None, None, None], "what the dialog covers is still reachable"
            # Without a window manager the window may never be active, and
            # nothing in it then reports the focus.
            if "active" in states(window):
                assert "focused" in states(find(dialog, pyatspi.ROLE_TEXT, "Headers")), "the focus is not in the dialog"
            press(find(dialog, pyatspi.ROLE_PUSH_BUTTON, "Close"))
            wait_for("the dialog to close", lambda: find(window, pyatspi.ROLE_DIALOG) is None)
            assert find(window, pyatspi.ROLE_TEXT, "Page address") is not None, "the window is not reachable again"
        expect("the headers dialog is a modal dialog that hides what it covers", headers_dialog)

        def capture_and_run():
            field = find(window, pyatspi.ROLE_TEXT, "Page address")
            field.queryEditableText().setTextContents(address)
            press(find(window, pyatspi.ROLE_PUSH_BUTTON, "Download"))
            # The folder dialog, used as a user would: type the folder, choose it.
            picker = wait_for("the folder dialog", lambda: next(
                (w for w in children(app) if w.getRole() == pyatspi.ROLE_DIALOG), None))
            name_field = wait_for("the folder name field", lambda: next(
                (t for t in find_all(picker, lambda n: n.getRole() == pyatspi.ROLE_TEXT) if "editable" in states(t)
                 and "focused" in states(t)), None))
            name_field.queryEditableText().setTextContents(folder)
            press(wait_for("the Choose button", lambda: find(picker, pyatspi.ROLE_PUSH_BUTTON, "Choose")))

            assets = wait_for("the found assets", lambda: find(window, pyatspi.ROLE_LIST, "Assets, 2 found"))
            wait_for("the list to show", lambda: "showing" in states(assets))
            assert item_names(window) == ["a.png, image, pending", "missing.js, other, pending"], item_names(window)

            events.clear()
            press(find(window, pyatspi.ROLE_PUSH_BUTTON, "Download assets"))
            wait_for("the completion notification",
                     lambda: find(window, pyatspi.ROLE_NOTIFICATION, "Download Complete"))
            wait_for("its showing event", lambda: heard("object:state-changed:showing", pyatspi.ROLE_NOTIFICATION))
            wait_for("the run's summary", lambda: find(window, pyatspi.ROLE_LIST, "2 assets: 1 success, 1 error"))
            assert item_names(window) == ["a.png, image, success", "missing.js, other, error"], item_names(window)
            changed = {e[3] for e in events if e[0] == "object:property-change:accessible-name"}
            for name in ("2 assets: 1 success, 1 error", "a.png, image, success", "missing.js, other, error"):
                assert name in changed, f"no name change heard for {name!r}: {sorted(changed)}"
        expect("a capture and a run are announced with their counts", capture_and_run)

        def close_button():
            press(find(window, pyatspi.ROLE_PUSH_BUTTON, "Close"))
            status = program.wait(timeout=GUARD)
            assert status == 0, f"the program ended with status {status}"
        expect("pressing Close through its action closes the window, and the program ends cleanly", close_button)
    finally:
        for process in (program, server):
            if process and process.poll() is None:
                process.kill()
                process.wait()
        subprocess.run(["rm", "-rf", work], check=False)

    for passed, description, reason in results:
        print(("PASS  " if passed else "FAIL  ") + description + (f"\n      {reason}" if reason else ""))
    return 0 if all(passed for passed, _, _ in results) else 1


if __name__ == "__main__":
    sys.exit(main())
