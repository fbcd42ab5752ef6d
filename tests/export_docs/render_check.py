"""Loads HTML pages in headless Chromium and reports what its console would show.

Usage: render_check.py PAGE...
Drives Chromium through the DevTools protocol over a pipe (--remote-debugging-pipe). For each page
it collects console errors and warnings, uncaught exceptions and browser log errors (a resource
that fails to load, a blocked request), and when the page defines Init it calls Init("Probe").
Prints a JSON list with, per page, {"path", "problems": [...], "init": result or null}.
Exits 77 when Chromium cannot be found, 1 when it cannot be driven.
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

BROWSERS = ["chromium", "chromium-browser", "google-chrome", "chrome"]


class Browser:
    def __init__(self, exe):
        self.profile = tempfile.mkdtemp(prefix="qm_render_")
        to_browser_r, self.to_browser = os.pipe()
        self.from_browser, from_browser_w = os.pipe()
        os.set_inheritable(to_browser_r, True)
        os.set_inheritable(from_browser_w, True)

        def fds():
            os.dup2(to_browser_r, 3)
            os.dup2(from_browser_w, 4)

        self.proc = subprocess.Popen(
            [exe, "--headless", "--no-sandbox", "--disable-gpu", "--no-first-run",
             "--disable-extensions", "--user-data-dir=" + self.profile,
             "--remote-debugging-pipe", "about:blank"],
            preexec_fn=fds, pass_fds=(3, 4, to_browser_r, from_browser_w),
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(to_browser_r)
        os.close(from_browser_w)
        self.buffer = b""
        self.next_id = 0
        self.events = []

    def send(self, method, params=None, session=None):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params or {}}
        if session:
            message["sessionId"] = session
        os.write(self.to_browser, json.dumps(message).encode() + b"\0")
        return self.wait(lambda m: m.get("id") == self.next_id)

    def read(self, deadline):
        while b"\0" not in self.buffer:
            if time.time() > deadline:
                raise TimeoutError("no answer from the browser")
            chunk = os.read(self.from_browser, 65536)
            if not chunk:
                raise EOFError("the browser closed its pipe")
            self.buffer += chunk
        raw, self.buffer = self.buffer.split(b"\0", 1)
        return json.loads(raw)

    def wait(self, match, seconds=30):
        deadline = time.time() + seconds
        for i, m in enumerate(self.events):
            if match(m):
                return self.events.pop(i)
        while True:
            m = self.read(deadline)
            if match(m):
                return m
            self.events.append(m)

    def close(self):
        try:
            self.send("Browser.close")
        except Exception:
            pass
        try:
            self.proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
        shutil.rmtree(self.profile, ignore_errors=True)


def check(browser, path):
    target = browser.send("Target.createTarget", {"url": "about:blank"})["result"]["targetId"]
    session = browser.send("Target.attachToTarget", {"targetId": target, "flatten": True})[
        "result"]["sessionId"]
    for domain in ("Runtime", "Log", "Page"):
        browser.send(domain + ".enable", session=session)
    browser.events.clear()
    browser.send("Page.navigate", {"url": "file://" + os.path.abspath(path)}, session=session)
    browser.wait(lambda m: m.get("method") == "Page.loadEventFired" and m.get("sessionId") == session)
    init = browser.send("Runtime.evaluate", {
        "expression": "typeof Init === 'function' ? Init('Probe') : null",
        "returnByValue": True}, session=session)["result"]
    # Let late messages arrive.
    browser.send("Runtime.evaluate", {"expression": "new Promise(r => setTimeout(r, 200))",
                                      "awaitPromise": True}, session=session)
    problems = []
    for m in browser.events:
        method, p = m.get("method"), m.get("params", {})
        if m.get("sessionId") != session:
            continue
        if method == "Runtime.consoleAPICalled" and p.get("type") in ("error", "warning", "assert"):
            problems.append("console: " + " ".join(str(a.get("value")) for a in p.get("args", [])))
        elif method == "Runtime.exceptionThrown":
            problems.append("exception: " + p["exceptionDetails"].get("text", ""))
        elif method == "Log.entryAdded" and p["entry"].get("level") in ("error", "warning"):
            problems.append("log: " + p["entry"].get("text", ""))
    if "exceptionDetails" in init:
        problems.append("Init failed: " + init["exceptionDetails"].get("text", ""))
    browser.events.clear()
    browser.send("Target.closeTarget", {"targetId": target})
    return {"path": path, "problems": problems, "init": init.get("result", {}).get("value")}


def main():
    exe = next((shutil.which(b) for b in BROWSERS if shutil.which(b)), None)
    if exe is None:
        print("no Chromium", file=sys.stderr)
        sys.exit(77)
    browser = Browser(exe)
    try:
        print(json.dumps([check(browser, p) for p in sys.argv[1:]], ensure_ascii=False))
    except (TimeoutError, EOFError, KeyError) as e:
        print(f"cannot drive the browser: {e}", file=sys.stderr)
        sys.exit(1)
    finally:
        browser.close()


main()
