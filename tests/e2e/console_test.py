"""The browser console in a real browser: Debian's chromium, driven through
chromium-driver, against the demo recorder (lighttpd, webcgi, the simulated
core daemon, the demo's seeded store). One browser session walks through a
person's tasks in order; every step waits for what the page shows.

    console_test.py WEBCGI CORESIM DEMO_SEED QXPROFILE_DIR SOURCE_DIR ARTEFACT_DIR

Screenshots of every page go to ARTEFACT_DIR. Works with the access gate on
(the default under a device root) and off.
"""
import hashlib
import json
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import urllib.error
import urllib.request

from selenium import webdriver
from selenium.common.exceptions import TimeoutException
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support import expected_conditions as EC
from selenium.webdriver.support.ui import Select, WebDriverWait

CGI, SIM, SEED, TOOLS, SRC, ART = (os.path.abspath(a) for a in sys.argv[1:7])
WAIT = 30


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_until(what, check, timeout=WAIT):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        if check():
            return
        time.sleep(0.05)
    raise AssertionError("timed out waiting for " + what)


class Stack:
    """The demo recorder under a temporary root."""

    def __init__(self):
        self.work = tempfile.mkdtemp(prefix="nvr-console-")
        self.root = os.path.join(self.work, "root")
        self.procs = []

    def start(self):
        for d in ("mnt/nand/app", "mnt/nand2", "tmp", "var/run", "dev/shm", "opt/app/trans"):
            os.makedirs(os.path.join(self.root, d), exist_ok=True)
        env = dict(os.environ, NVR_ROOT=self.root)
        subprocess.run([SEED, os.path.join(SRC, "demo/seed.txt")], env=env, check=True, stdout=subprocess.DEVNULL)
        shutil.copy(os.path.join(SRC, "webcgi/outside/trans/en.txt"), os.path.join(self.root, "opt/app/trans"))
        self.procs.append(subprocess.Popen(
            [SIM, "--root", self.root, "--scenario", os.path.join(SRC, "demo/scenario.txt"),
             "--log", os.path.join(self.work, "daemon.jsonl")], stderr=subprocess.DEVNULL))
        www = os.path.join(self.work, "www")
        for attempt in range(5):
            self.port = free_port()
            conf = subprocess.run(["sh", os.path.join(SRC, "demo/lighttpd-conf.sh"), self.root, str(self.port), CGI, www, TOOLS],
                                  check=True, capture_output=True, text=True).stdout
            shutil.copytree(os.path.join(SRC, "console"), os.path.join(www, "htdocs"), dirs_exist_ok=True,
                            ignore=shutil.ignore_patterns("CMakeLists.txt"))
            with open(os.path.join(self.work, "lighttpd.conf"), "w") as f:
                f.write(conf)
            web = subprocess.Popen(["lighttpd", "-D", "-f", os.path.join(self.work, "lighttpd.conf")], stderr=subprocess.DEVNULL)
            try:
                wait_until("the web server", lambda: web.poll() is not None or self.answers("/"), 5)
            except AssertionError:
                pass
            if web.poll() is None:
                self.procs.append(web)
                break
        else:
            raise AssertionError("lighttpd did not start")
        wait_until("the simulated daemon", lambda: os.path.exists(os.path.join(self.root, "var/run/qxsocket")))
        self.url = "http://127.0.0.1:%d/" % self.port

    def answers(self, path):
        try:
            urllib.request.urlopen("http://127.0.0.1:%d%s" % (self.port, path), timeout=2).read()
            return True
        except urllib.error.HTTPError:
            return True
        except OSError:
            return False

    def stop(self, failed):
        if failed:
            for log in ("www/log/error.log", "www/log/access.log", "root/mnt/nand/cgi_log.txt"):
                path = os.path.join(self.work, log)
                if os.path.exists(path):
                    with open(path, errors="replace") as f:
                        print("--- " + log + "\n" + "".join(f.readlines()[-40:]))
        for p in reversed(self.procs):
            p.terminate()
        for p in reversed(self.procs):
            try:
                p.wait(5)
            except subprocess.TimeoutExpired:
                p.kill()
        shutil.rmtree(self.work, ignore_errors=True)


def browser(downloads):
    opts = webdriver.ChromeOptions()
    opts.binary_location = shutil.which("chromium") or "/usr/bin/chromium"
    for a in ("--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
              "--disable-background-networking", "--disable-component-update", "--disable-sync",
              "--disable-dev-shm-usage", "--user-data-dir=" + os.path.join(os.path.dirname(downloads), "profile"),
              "--window-size=1280,720"):
        opts.add_argument(a)
    opts.add_experimental_option("prefs", {"download.default_directory": downloads, "download.prompt_for_download": False})
    drv = webdriver.Chrome(service=Service(shutil.which("chromedriver") or "/usr/bin/chromedriver"), options=opts)
    drv.execute_cdp_cmd("Page.setDownloadBehavior", {"behavior": "allow", "downloadPath": downloads})
    return drv


class Console:
    def __init__(self, drv, url):
        self.d, self.url = drv, url
        self.shots = 0

    def wait(self, cond, what):
        try:
            return WebDriverWait(self.d, WAIT, poll_frequency=0.1).until(cond)
        except TimeoutException:
            self.shot("failed")
            raise AssertionError("timed out waiting for " + what)

    def el(self, css, what=None):
        return self.wait(EC.visibility_of_element_located((By.CSS_SELECTOR, css)), what or css)

    def text_in(self, css, text):
        self.wait(EC.text_to_be_present_in_element((By.CSS_SELECTOR, css), text), '"%s" in %s' % (text, css))

    def status(self, text):
        """A page notice that says text (or fails with what it said)."""
        notes = lambda: self.d.execute_script(
            "return Array.from(document.querySelectorAll('.notice'), n => n.textContent).filter(t => t)")
        try:
            WebDriverWait(self.d, WAIT, poll_frequency=0.1).until(lambda d: any(text in n for n in notes()))
        except TimeoutException:
            notes = notes()
            self.shot("failed")
            raise AssertionError('expected "%s", the page says %s' % (text, notes))

    def page(self, name):
        self.d.find_element(By.CSS_SELECTOR, 'nav a[href="#%s"]' % name).click()
        self.el("#page-%s[data-ready]" % name, "the %s page" % name)
        # Every control has a name a screen reader can say.
        unlabelled = self.d.execute_script("""
            return Array.from(document.querySelectorAll('main input, main select, main textarea, main button'))
                .filter(e => !(e.labels && e.labels.length) && !e.getAttribute('aria-label')
                             && !(e.tagName === 'BUTTON' && e.textContent.trim()))
                .map(e => e.outerHTML.slice(0, 120));""")
        assert not unlabelled, "controls without a label on the %s page: %s" % (name, unlabelled)

    def confirm(self):
        self.el('dialog[open] button[data-confirm="yes"]').click()

    def shot(self, name):
        self.shots += 1
        self.d.save_screenshot(os.path.join(ART, "%02d-%s.png" % (self.shots, name)))

    def fetch_status(self, route, anonymous):
        """Status of a request the page itself sends, with its cookies or without."""
        return self.d.execute_async_script("""
            const [route, anonymous, done] = arguments;
            fetch('/cgi-bin/webcgi/' + route, {credentials: anonymous ? 'omit' : 'same-origin'})
                .then(r => done(r.status)).catch(e => done(String(e)));""", route, anonymous)


def run(c, downloads):
    d = c.d
    d.get(c.url)
    # An anonymous request: the access gate refuses it with 401 when it is on.
    gate = c.fetch_status("6070", anonymous=True) == 401

    # The page's MD5 (the login sends the password's digest) on the lengths
    # around the padding boundaries and on non-ASCII text.
    texts = ["", "admin", "a" * 55, "b" * 56, "c" * 64, "d" * 119, "Grüße, 監視"]
    got = d.execute_async_script(
        "const [t, done] = arguments; import('./js/md5.js').then(m => done(t.map(m.md5)))", texts)
    want = [hashlib.md5(t.encode()).hexdigest() for t in texts]
    assert got == want, list(zip(texts, got, want))

    # Week grid <-> the recorder's time ranges, and the detection grid <-> its hex text.
    empty = ["", "", 0]
    rng = lambda a, b, t=1: {"startTime": a, "endTime": b, "actionType": t}
    cases = [
        # (ranges of day 0, ranges the grid gives back for day 0)
        ([rng("00:00", "24:00")], [["00:00", "24:00", 1]]),
        ([rng("08:00", "12:00"), rng("12:00", "13:30", 2)], [["08:00", "12:00", 1], ["12:00", "13:30", 2]]),
        ([rng("22:00", "24:00"), rng("", "", 0), rng("09:00", "09:00"), rng("10:00", "11:00", 0)], [["22:00", "24:00", 1]]),
        ([rng("%02d:00" % h, "%02d:30" % h) for h in range(12)], [["%02d:00" % h, "%02d:30" % h, 1] for h in range(12)]),
    ]
    got = d.execute_async_script("""
        const [cases, done] = arguments;
        Promise.all([import('./js/weekgrid.js'), import('./js/pages/motion.js')]).then(([w, m]) => {
            const out = cases.map((ranges) => w.rangesFromCells(w.cellsFromRanges([ranges]))[0]);
            let tooMany;
            try { w.rangesFromCells(w.cellsFromRanges([Array.from({length: 13}, (_, i) =>
                ({startTime: String(i).padStart(2, '0') + ':00', endTime: String(i).padStart(2, '0') + ':30', actionType: 1}))]));
            } catch (e) { tooMany = e.message; }
            const hex = ['00ff00ff', 'a5', '0123456789abcdef'].map(t => m.tableFromCells(m.cellsFromTable(t)));
            done({out, tooMany, hex, ones: m.cellsFromTable('a5')});
        });""", [c[0] for c in cases])
    for (ranges, want), out in zip(cases, got["out"]):
        assert out == want + [empty] * (12 - len(want)), (ranges, out)
    assert "13 separate periods" in (got["tooMany"] or ""), got["tooMany"]
    assert got["hex"] == ["00ff00ff", "a5", "0123456789abcdef"] and got["ones"] == [1, 0, 1, 0, 0, 1, 0, 1], got

    # ---- Log in: a wrong password first, then the administrator.
    c.el("#login-user").send_keys("admin")
    c.el("#login-password").send_keys("not-the-password" + Keys.ENTER)
    c.text_in("#login-message", "Wrong user name or password.")
    c.shot("login-wrong-password")
    c.el("#login-user").clear()
    c.el("#login-user").send_keys("admin")
    c.el("#login-password").send_keys("admin" + Keys.ENTER)

    # ---- Overview: the seeded disks and cameras, and the rights.
    c.el("#page-overview[data-ready]")
    c.text_in("#overview-disks", "WDC WD40PURZ")
    c.text_in("#overview-disks", "not found")      # the stored network disk the daemon does not see
    c.text_in("#overview-cameras", "Front door")
    c.text_in("#overview-cameras", "Corridor PoE")
    c.text_in("ul.rights", "Restart and upgrade: yes")
    session = d.get_cookie("sessionId")
    assert session and len(session["value"]) == 32 and session["value"].isdigit(), session
    assert d.get_cookie("userName")["value"] == "admin"
    c.shot("overview")

    # ---- Users: add one, see it listed; a name with markup stays text.
    c.page("users")
    for name in ("nightshift", '<b id="xss">x</b>'):
        c.el("form.user-form input[name=name]").send_keys(name)
        c.el("form.user-form input[name=password]").send_keys("night-2024")
        c.el("form.user-form input[name=password2]").send_keys("night-2024")
        Select(c.el("form.user-form select[name=type]")).select_by_value("1")
        c.el("#user-add").click()
        c.status("User %s added." % name)
        c.text_in("#users-table", name)
    assert not d.find_elements(By.ID, "xss"), "a user name was set as markup"
    # The same name again is refused in words.
    c.el("form.user-form input[name=name]").send_keys("nightshift")
    c.el("form.user-form input[name=password]").send_keys("x")
    c.el("form.user-form input[name=password2]").send_keys("x")
    c.el("#user-add").click()
    c.status("A user with this name already exists.")
    c.shot("users")

    # ---- Motion: sensitivity and one schedule cell of channel 2, read back after a reload.
    c.page("motion")
    Select(c.el("#motion-channel")).select_by_value("1")
    c.wait(lambda d: d.find_element(By.ID, "page-motion").get_attribute("data-loaded") == "1", "channel 2's settings")
    sens = c.el("#motion-sensitivity")
    sens.clear()
    sens.send_keys("7")
    c.el("#motion-save").click()
    c.status("Motion settings of channel 2 saved.")
    cell = '.wg-cell[data-day="1"][data-cell="16"]'     # Monday 08:00-08:30
    assert c.el(cell).get_attribute("data-v") == "0"
    c.el(cell).click()
    assert c.el(cell).get_attribute("data-v") == "1"
    # The next cell from the keyboard: the focus moves right, Space sets it.
    d.switch_to.active_element.send_keys(Keys.ARROW_RIGHT, Keys.SPACE)
    nxt = '.wg-cell[data-day="1"][data-cell="17"]'
    assert d.switch_to.active_element == c.el(nxt), "the arrow key did not move to the next cell"
    assert c.el(nxt).get_attribute("data-v") == "1"
    c.el("#schedule-save").click()
    c.status("Schedule of channel 2 saved.")
    c.shot("motion")
    d.refresh()
    c.el("#page-motion[data-ready]")
    Select(c.el("#motion-channel")).select_by_value("1")
    c.wait(lambda d: d.find_element(By.ID, "page-motion").get_attribute("data-loaded") == "1", "channel 2 after the reload")
    assert c.el("#motion-sensitivity").get_attribute("value") == "7"
    assert c.el(cell).get_attribute("data-v") == "1", "the schedule cell was not stored"
    assert c.el(nxt).get_attribute("data-v") == "1", "the cell set from the keyboard was not stored"
    assert c.el('.wg-cell[data-day="1"][data-cell="18"]').get_attribute("data-v") == "0"
    # The seeded evening arming (18:00-24:00) is still there beside it.
    assert c.el('.wg-cell[data-day="1"][data-cell="40"]').get_attribute("data-v") == "1"

    # ---- Storage: format disk 1 and watch the progress reach the end.
    c.page("storage")
    c.el('button[data-format="1"]').click()
    c.confirm()
    c.status("Disk 1 is formatted.")
    assert c.el("#format-progress").get_attribute("value") == "100"
    c.shot("storage")

    # ---- The other pages answer and show the seeded recorder.
    c.page("cameras")
    c.text_in("#cameras-table", "Loading bay")
    c.wait(lambda d: d.find_elements(By.CSS_SELECTOR, "#page-cameras select[name=mainRes]"), "the stream settings")
    c.shot("cameras")
    c.page("recording")
    c.el("#recording-schedule-save")
    c.shot("recording")
    c.page("network")
    c.el("#clock-save")
    c.text_in("#page-network", "eth0")
    c.shot("network")

    # ---- System: export the configuration and import it again; search the log.
    c.page("system")
    c.el("#config-export").click()
    c.status("Saved nvr_config")
    wait_until("the exported file", lambda: any(f.startswith("nvr_config") and not f.endswith(".crdownload") for f in os.listdir(downloads)))
    exported = [f for f in os.listdir(downloads) if f.startswith("nvr_config") and not f.endswith(".crdownload")][0]
    c.el("#config-file").send_keys(os.path.join(downloads, exported))
    c.el("#config-import").click()
    c.confirm()
    c.status("The configuration was imported.")
    c.el("#log-search").click()
    c.text_in("#log-table", "Format disk")
    c.text_in("#log-count", "2 entries; page 1 of 1.")
    c.shot("system")

    # ---- A phone-sized window: nothing sticks out sideways.
    d.set_window_size(390, 844)
    c.page("overview")
    c.text_in("#overview-cameras", "Front door")
    width = d.execute_script("return [document.documentElement.scrollWidth, window.innerWidth]")
    assert width[0] <= width[1] + 1, "the overview is wider than a phone: %s" % width
    c.shot("overview-phone")
    d.set_window_size(1280, 720)

    # ---- Log out: the pages are closed.
    c.el("#logout").click()
    c.status("You have logged out.")
    assert d.get_cookie("sessionId") is None
    d.get(c.url + "#users")
    c.el("#login-user")
    assert not d.find_elements(By.ID, "users-table")
    if gate:
        # The ended session is refused, and a refused request brings the login back.
        d.add_cookie({"name": "sessionId", "value": session["value"], "path": "/"})
        assert c.fetch_status("6070", anonymous=False) == 401
        d.get(c.url + "#overview")
        c.status("Your session has ended. Please log in again.")
    c.shot("logged-out")

    # ---- The account added above logs in with its own password.
    c.el("#login-user").send_keys("nightshift")
    c.el("#login-password").send_keys("night-2024" + Keys.ENTER)
    c.text_in("#who-name", "nightshift (operator)")


def main():
    os.makedirs(ART, exist_ok=True)
    for f in os.listdir(ART):
        if f.endswith(".png"):
            os.remove(os.path.join(ART, f))
    stack = Stack()
    drv = None
    failed = True
    try:
        stack.start()
        downloads = os.path.join(stack.work, "downloads")
        os.makedirs(downloads)
        drv = browser(downloads)
        start = time.monotonic()
        run(Console(drv, stack.url), downloads)
        errors = [e for e in drv.get_log("browser") if e.get("level") == "SEVERE" and "favicon" not in e.get("message", "")
                  and " 401 " not in e.get("message", "")] if hasattr(drv, "get_log") else []
        assert not errors, "the browser reported errors: %s" % json.dumps(errors)[:800]
        failed = False
        print("console test: every task done in %.1f s; screenshots in %s" % (time.monotonic() - start, ART))
    finally:
        if drv:
            drv.quit()
        stack.stop(failed)


if __name__ == "__main__":
    main()
