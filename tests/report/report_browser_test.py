#!/usr/bin/python3
"""qv7042-dts report, opened in a real browser: Debian's headless Chromium,
driven by Selenium through chromedriver.

Each page of the table below is written by the tool and loaded from file://.
Every load must log no console message of level error (a refused load, a
policy violation, a script error all are) and request nothing but the page
itself; every data-value on it must equal what `decode --format json` gives
for the same block at its data-field and data-index; each chart's marks must
lie along their axis in the order of their values; the block table must hold
every value of the decode JSON; every link must lead to an element of the
page; the page and each chart must not be blank in a screenshot, nor in the
dark colour scheme or in print. The hostile inputs must run no script, and
show their markup as text. Besides trees and a block, the inputs include
the second of two concatenated trees (--entry) and a vendor_boot image.

The real board is Debian's linux-source-6.1 sdm845-db845c, compiled with the
kernel's own include paths, with the chip added on its i2c10 by an overlay.

Chromium's cost, measured with `make test-report` on the shared 15-core
machine while others built: starting it takes 1 to 1.7 s, a page loads in 0.06
to 0.2 s; the checks and screenshots of a page take 2 to 6 s (the whole page
shot at up to 1280x16000, its PNG read back), unpacking linux-source's qcom
tree about 8.5 s, and the whole target about 45 s (22 s of CPU). The time of
each part is printed at the end, to keep the suite's budget in view.

Usage: report_browser_test.py TOOL SOURCE_DIR LINUX_SOURCE_TARBALL [SHOT_DIR]
SHOT_DIR, when given, keeps the screenshots (PNG) for a person to look at.
"""
import io
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

from PIL import Image
from selenium import webdriver
from selenium.webdriver.chrome.service import Service

TOOL, SRC, TARBALL = (os.path.abspath(a) for a in sys.argv[1:4])
SHOTS = os.path.abspath(sys.argv[4]) if len(sys.argv) > 4 else None
BOARD = "arch/arm64/boot/dts/qcom/sdm845-db845c.dts"
BUS = "i2c10"  # enabled on that board

failures = []
timings = []


def fail(page, why):
    failures.append(f"{page}: {why}")
    print(f"FAIL: {page}: {why}", flush=True)


def tool(*args, check=True):
    r = subprocess.run([TOOL, *args], capture_output=True)
    if check and r.returncode != 0:
        raise RuntimeError(f"qv7042-dts {' '.join(args)} exited {r.returncode}: {r.stderr.decode()}")
    return r


def decode_json(tree_args, block, where):
    """decode --format json of the block tree_args give (parse ARGS), or of a block file."""
    if tree_args is not None:
        block = os.path.join(where, f"side{len(os.listdir(where))}.bin")
        tool("parse", *tree_args, "--log-mask", "0", "-o", block)
    return json.loads(tool("decode", block, "--format", "json").stdout)


# --- the inputs --------------------------------------------------------------

def make_inputs(tmp):
    """Everything the pages are made from, written into tmp: the real board
    with the chip's overlay, a captured block, and the hostile inputs."""
    example = os.path.join(SRC, "examples/board.dts")
    fixtures = os.path.join(SRC, "tests/report/fixtures")
    t0 = time.monotonic()
    linux = os.path.join(tmp, "linux")
    os.mkdir(linux)
    subprocess.run(["tar", "-xJf", TARBALL, "-C", linux, "--strip-components=1", "--wildcards",
                    "linux-source-6.1/arch/arm64/boot/dts/qcom/*", "linux-source-6.1/include/dt-bindings/*",
                    "linux-source-6.1/scripts/dtc/include-prefixes/*",
                    "linux-source-6.1/include/uapi/linux/input-event-codes.h"], check=True)
    timings.append(("unpacking linux-source's qcom tree", time.monotonic() - t0))

    node = tool("node", example).stdout.decode().splitlines()
    chip = "/dts-v1/;\n/plugin/;\n\n&%s {\n\twireless-charger@3b {\n" % BUS
    chip += "".join("\t" + line + "\n" for line in node if not line.startswith("//"))
    # Two properties the module does not read, so check has findings to show.
    chip += "\t\tgpio_en_vaild_val = <1>;\n\t\texample,calibration = <1 2 3>;\n\t};\n};\n"
    with open(os.path.join(tmp, "chip.dts"), "w") as f:
        f.write(chip)

    tool("parse", example, "--log-mask", "0", "-o", os.path.join(tmp, "board.bin"))
    # Trees one after the other, as a dtb.img's payload or an appended-dtb
    # kernel holds them: another board's first, then the example's.
    with open(os.path.join(tmp, "trees.dtb"), "wb") as out:
        for source in (os.path.join(fixtures, "bare.dts"), example):
            out.write(subprocess.run(["dtc", "-q", "-I", "dts", "-O", "dtb", source],
                                     capture_output=True, check=True).stdout)

    # The example's tree in an Android vendor_boot image, as Debian's mkbootimg writes one.
    board_dtb, empty = os.path.join(tmp, "board.dtb"), os.path.join(tmp, "empty")
    subprocess.run(["dtc", "-q", "-I", "dts", "-O", "dtb", "-o", board_dtb, example], check=True)
    open(empty, "wb").close()
    subprocess.run([sys.executable, "/usr/bin/mkbootimg", "--header_version", "4", "--dtb", board_dtb,
                    "--vendor_ramdisk", empty, "--vendor_boot", os.path.join(tmp, "vendor_boot.img")],
                   check=True, capture_output=True)

    # Markup where the page shows strings of the tree: the compatible list,
    # set names and versions of fod_para_group (quoted by check's findings),
    # the file's own name, and a property's name in a live tree.
    script = "<script>window.__pwned = 4</script>"
    attr = '"><img src=x onerror="window.__pwned = \'img\'">'
    hostile = (
        "/dts-v1/;\n/ {\n\tcharger {\n"
        f"\t\tcompatible = \"qv7042,adsp\", \"{script}\", \"{attr.replace(chr(34), chr(92) + chr(34))}\";\n"
        "\t\trx_fod_5v_5v_common = [" + " ".join(["01"] * 30) + "];\n"
        f"\t\tfod_para_group = \"8866\", \"{script}\", \"rx_fod\", "
        f"\"{attr.replace(chr(34), chr(92) + chr(34))}\", \"x\\\"'&amp;\",\n"
        f"\t\t\t\"{script}\";\n"
        "\t\trx_temp_para = \"0\", \"<b>400</b>\", \"1300\", \"380\";\n"
        "\t};\n};\n"
    )
    hostile_name = os.path.join(tmp, '"><img src=x onerror=window.__pwned=1>.dts')
    with open(hostile_name, "w") as f:
        f.write(hostile)
    live = os.path.join(tmp, "live", "charger")
    os.makedirs(live)
    for name, value in (("compatible", b"qv7042,adsp\0<script>window.__pwned=2</script>\0"),
                        ("<img src=x onerror=window.__pwned=3>", b"\0\0\0\1"),
                        ("name", b"charger\0")):
        with open(os.path.join(live, name), "wb") as f:
            f.write(value)
    return {
        "example": example,
        "tune": os.path.join(fixtures, "tune.dts"),
        "bare": os.path.join(fixtures, "bare.dts"),
        "board": os.path.join(linux, BOARD),
        "inc": ["-I", os.path.join(linux, "include"), "-I", os.path.join(linux, "scripts/dtc/include-prefixes")],
        "chip": os.path.join(tmp, "chip.dts"),
        "block": os.path.join(tmp, "board.bin"),
        "trees": os.path.join(tmp, "trees.dtb"),
        "vendor_boot": os.path.join(tmp, "vendor_boot.img"),
        "hostile": hostile_name,
        "live": os.path.join(tmp, "live"),
    }


def page_table(i):
    """name, the report's arguments, the parse arguments of each side (None:
    a block file, decoded as it is), and what else the page must show."""
    real = [i["board"], *i["inc"], "--overlay", i["chip"]]
    charts = {"chart-temp", "chart-time", "chart-mode", "chart-tx-fod", "chart-rx-fod"}
    return [
        ("example", [i["example"]], [[i["example"]]], {"charts": charts, "findings": 0}),
        ("captured_block", [i["block"]], [None], {"charts": charts, "block_file": True}),
        ("real_board_db845c", real, [real], {"charts": charts, "findings": 2}),
        ("against_tuned", [i["example"], "--against", i["example"], "--overlay-b", i["tune"]],
         [[i["example"]], [i["example"], "--overlay", i["tune"]]], {"charts": charts, "changed": True}),
        ("block_against_its_tree", [i["block"], "--against", i["example"]], [None, [i["example"]]],
         {"charts": charts, "changed": False}),
        ("second_of_two_trees", [i["trees"], "--entry", "1"], [[i["trees"], "--entry", "1"]],
         {"charts": charts, "entry": "1"}),
        ("vendor_boot_image", [i["vendor_boot"]], [[i["vendor_boot"]]], {"charts": charts, "findings": 0}),
        ("bare_node", [i["bare"]], [[i["bare"]]], {"charts": set(), "no_rows": 6}),
        ("hostile_tree", [i["hostile"]], [[i["hostile"]]], {"hostile": True}),
        ("hostile_live_tree", [i["live"]], [[i["live"]]], {"hostile": True}),
    ]


# --- the JSON side of the contract ------------------------------------------

def json_at(doc, field, index):
    """The value at data-field and data-index, by the rule docs/tool.md gives."""
    at, k = doc, 0
    keys = field.split(".")
    for n, key in enumerate(keys):
        if not isinstance(at, dict) or key not in at:
            return KeyError
        at = at[key]
        while isinstance(at, list) and k < len(index):
            if index[k] >= len(at):
                return KeyError
            at, k = at[index[k]], k + 1
        if isinstance(at, list) and n + 1 < len(keys):
            return KeyError
    return at if k == len(index) else KeyError


def json_leaves(doc, field="", index=()):
    """Every value the block table must show: scalars, and byte arrays as a
    whole; the names beside them (set, column) are labels, not block values."""
    if isinstance(doc, dict):
        for key, v in doc.items():
            if key not in ("set", "column"):
                yield from json_leaves(v, f"{field}.{key}" if field else key, index)
    elif isinstance(doc, list) and doc and all(isinstance(e, dict) for e in doc):
        for n, e in enumerate(doc):
            yield from json_leaves(e, field, (*index, n))
    else:
        yield field, index, doc


# Along which axis each plotted field's marks lie, and which way larger goes.
AXES = {
    "temp_para.temp_lth": ("x", 1), "temp_para.temp_hth": ("x", 1), "temp_para.temp_back": ("x", 1),
    "temp_para.iout_max": ("y", -1),
    "time_para.time_th": ("x", 1), "time_para.iout_max": ("y", -1),
    "mode_cfg_para.ask_mode_cfg": ("x", 1), "mode_cfg_para.vout": ("y", -1),
    "tx_fod_th": ("height", 1),
    "rx_fod_data_config.rx_fod": ("luminance", -1),
}

COLLECT = """
const out = [];
for (const el of document.querySelectorAll('[data-field]')) {
  const r = el.getBoundingClientRect();
  const chart = el.closest('svg.chart');
  out.push({tag: el.tagName.toLowerCase(), field: el.dataset.field, index: el.dataset.index,
            value: el.dataset.value, side: el.dataset.side === undefined ? null : el.dataset.side,
            chart: chart ? chart.closest('section').id : null,
            table: el.closest('table') ? el.closest('table').className : null,
            changed: el.hasAttribute('data-changed') || el.classList.contains('changed'),
            x: r.x + r.width / 2, y: r.y + r.height / 2, height: r.height,
            fill: getComputedStyle(el).fill});
}
return out;
"""


def luminance(fill):
    r, g, b = (int(c) for c in re.findall(r"\d+", fill)[:3])
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


def check_values(name, marks, sides):
    """data-value against decode's JSON, for every element that carries one."""
    if not marks:
        fail(name, "no element carries data-field")
    for m in marks:
        side = m["side"]
        if (side is None) != (len(sides) == 1) or side not in (None, "a", "b"):
            fail(name, f"{m['field']}[{m['index']}]: data-side {side!r} on a page of {len(sides)} side(s)")
            continue
        doc = sides[1 if side == "b" else 0]
        index = tuple(int(n) for n in m["index"].split(".")) if m["index"] else ()
        want = json_at(doc, m["field"], index)
        if want is KeyError:
            fail(name, f"data-field {m['field']!r} data-index {m['index']!r}: no such place in the JSON")
        elif json.loads(m["value"]) != want:
            fail(name, f"{m['field']}[{m['index']}] side {side}: data-value {m['value']} "
                       f"but decode --format json gives {json.dumps(want)}")
        # A mark or cell is marked changed exactly where A and B differ.
        differs = len(sides) == 2 and json_at(sides[0], m["field"], index) != json_at(sides[1], m["field"], index)
        if m["changed"] != differs:
            fail(name, f"{m['tag']} of {m['field']}[{m['index']}] side {side}: marked changed "
                       f"{m['changed']}, but A and B {'differ' if differs else 'agree'} there")


def check_block_table(name, marks, sides):
    for s, doc in enumerate(sides):
        side = None if len(sides) == 1 else "ab"[s]
        shown = {(m["field"], m["index"]) for m in marks
                 if m["table"] == "block" and m["tag"] == "td" and m["side"] == side}
        for field, index, _ in json_leaves(doc):
            if (field, ".".join(map(str, index))) not in shown:
                fail(name, f"the block table has no cell of {field} {index} (side {side})")


def check_order(name, marks):
    groups = {}
    for m in marks:
        if m["chart"] is None or m["tag"] == "td":
            continue
        if m["field"] not in AXES:
            fail(name, f"a mark of {m['field']} in {m['chart']}, which this test does not know")
            continue
        groups.setdefault((m["chart"], m["field"], m["side"]), []).append(m)
    for (chart, field, side), ms in groups.items():
        axis, way = AXES[field]
        pos = [(json.loads(m["value"]), way * (luminance(m["fill"]) if axis == "luminance" else m[axis]), m)
               for m in ms]
        pos.sort(key=lambda p: p[0])
        for (v1, p1, m1), (v2, p2, m2) in zip(pos, pos[1:]):
            if (v1 < v2 and not p1 < p2 - 0.01) or (v1 == v2 and abs(p1 - p2) > 0.5):
                fail(name, f"{chart}: {field} {v1} (index {m1['index']}) and {v2} (index {m2['index']}) "
                           f"lie at {axis} {way * p1:.1f} and {way * p2:.1f}")
    return groups


def not_blank(png, what, name, dark=None):
    img = Image.open(io.BytesIO(png)).convert("RGB")
    small = img.resize((max(1, img.width // 4), max(1, img.height // 4)))
    colours = small.getcolors(1 << 20) or []
    bg = max(colours)[1] if colours else (0, 0, 0)
    share = 1 - max(colours)[0] / (small.width * small.height) if colours else 0
    if len(colours) < 8 or share < 0.02:
        fail(name, f"{what}: looks blank ({len(colours)} colours, {share:.1%} not background)")
    if dark is not None and (sum(bg) / 3 < 128) != dark:
        fail(name, f"{what}: background {bg} is not {'dark' if dark else 'light'}")


# --- the browser -------------------------------------------------------------

def start_chromium(profile):
    o = webdriver.ChromeOptions()
    o.binary_location = "/usr/bin/chromium"
    for flag in ("--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update", "--disable-sync",
                 f"--user-data-dir={profile}", "--window-size=1280,1000"):
        o.add_argument(flag)
    if os.geteuid() == 0:
        o.add_argument("--no-sandbox")  # Chromium's sandbox refuses to run as root
    o.set_capability("goog:loggingPrefs", {"browser": "ALL", "performance": "ALL"})
    return webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=o)


def load(driver, name, path):
    url = "file://" + path
    driver.get_log("browser")
    driver.get_log("performance")
    t0 = time.monotonic()
    pages_seen = set()
    driver.get(url)
    elapsed = time.monotonic() - t0
    for entry in driver.get_log("browser"):
        if entry["level"] in ("SEVERE", "ERROR") or "Content Security Policy" in entry["message"]:
            fail(name, f"console: {entry['message']}")
    for entry in driver.get_log("performance"):
        msg = json.loads(entry["message"])["message"]
        # The page's own requests: those of its document (Chromium's own
        # pages, such as a new tab's, log theirs here too).
        if msg["method"] == "Network.requestWillBeSent" and \
                msg["params"].get("documentURL", "").startswith("file://"):
            requested = msg["params"]["request"]["url"]
            if requested != msg["params"]["documentURL"]:
                fail(name, f"a request for {requested}")
            elif requested != url:
                pages_seen.add(requested)
    if len(pages_seen) > 1:
        fail(name, f"more than one document loaded: {sorted(pages_seen)}")
    resources = driver.execute_script("return performance.getEntriesByType('resource').length")
    if resources:
        fail(name, f"{resources} resource(s) loaded")
    return elapsed


def shoot(driver, name, what, suffix, dark):
    png = driver.get_screenshot_as_png()
    not_blank(png, what, name, dark)
    if SHOTS:
        with open(os.path.join(SHOTS, f"{name}-{suffix}.png"), "wb") as f:
            f.write(png)


def screenshots(driver, name, expect):
    # The whole page in the light scheme; the dark scheme and print on its
    # first 2000 pixels (head, findings, the first charts), which is what
    # tells whether they took effect, at a fraction of the cost.
    height = driver.execute_script("return document.documentElement.scrollHeight")
    driver.set_window_size(1280, min(height + 40, 16000))
    shoot(driver, name, "the page (light)", "light", False)
    driver.set_window_size(1280, 2000)
    driver.execute_cdp_cmd("Emulation.setEmulatedMedia",
                           {"features": [{"name": "prefers-color-scheme", "value": "dark"}]})
    shoot(driver, name, "the page (dark)", "dark", True)
    driver.execute_cdp_cmd("Emulation.setEmulatedMedia",
                           {"media": "print", "features": [{"name": "prefers-color-scheme", "value": "dark"}]})
    shoot(driver, name, "the page in print (with a dark scheme asked for)", "print", False)
    pdf = driver.execute_cdp_cmd("Page.printToPDF", {})["data"]
    if len(pdf) < 10000:
        fail(name, f"printing gave {len(pdf)} bytes of PDF")
    driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {"media": "", "features": []})
    for chart in expect.get("charts", ()):
        svgs = driver.find_elements("css selector", f"#{chart} svg.chart")
        if len(svgs) != 1:
            fail(name, f"{chart}: {len(svgs)} charts")
            continue
        not_blank(svgs[0].screenshot_as_png, chart, name)
    driver.set_window_size(1280, 1000)


def check_page(driver, name, path, sides, expect):
    elapsed = load(driver, name, path)
    marks = driver.execute_script(COLLECT)
    check_values(name, marks, sides)
    if not expect.get("hostile"):
        check_block_table(name, marks, sides)
    groups = check_order(name, marks)
    for chart in expect.get("charts", ()):
        if not any(g[0] == chart for g in groups):
            fail(name, f"{chart}: no marks")
        for el in driver.find_elements("css selector", f"#{chart} svg.chart"):
            for part in ("title", "desc"):
                if not el.find_elements("css selector", part) or not el.find_element("css selector", part).get_attribute("textContent").strip():
                    fail(name, f"{chart}: no <{part}>")
        if not driver.find_elements("css selector", f"#{chart} table.values td[data-field]"):
            fail(name, f"{chart}: no table of its values")
    dangling = driver.execute_script(
        "return [...document.querySelectorAll('a[href]')].map(a => a.getAttribute('href'))"
        ".filter(h => !h.startsWith('#') || !document.getElementById(decodeURIComponent(h.slice(1))))")
    if dangling:
        fail(name, f"links that lead nowhere on the page: {dangling[:5]}")
    findings = driver.find_elements("css selector", "#findings li")
    if "findings" in expect and len(findings) != expect["findings"]:
        fail(name, f"{len(findings)} findings shown, not {expect['findings']}")
    if expect.get("findings") and not driver.find_elements("css selector", "#findings li a[href^='#leaf-']"):
        fail(name, "no finding links to its field")
    shown_entry = driver.execute_script(
        "const dt = [...document.querySelectorAll('dl.head dt')].find(d => d.textContent === 'entry');"
        "return dt ? dt.nextElementSibling.textContent : null")
    if "entry" in expect and shown_entry != expect["entry"]:
        fail(name, f"the head does not name entry {expect['entry']}")
    if expect.get("block_file") and "no node to check" not in driver.find_element("id", "findings").text:
        fail(name, "a block file's page does not say why it has no findings")
    if "no_rows" in expect:
        said = driver.find_elements("css selector", "#charts .no-rows")
        if len(said) != expect["no_rows"] or driver.find_elements("css selector", "#charts svg"):
            fail(name, f"{len(said)} charts say they have no rows, not {expect['no_rows']}, or a frame is drawn")
    if "changed" in expect:
        changed = driver.find_elements("css selector", "td.changed")
        if bool(changed) != expect["changed"]:
            fail(name, f"{len(changed)} cells marked changed")
        if expect["changed"]:
            # Every leaf diff names is marked in the block table.
            for link in driver.find_elements("css selector", "#differences a"):
                row = driver.find_element("id", link.get_attribute("href").split("#", 1)[1])
                if "changed" not in (row.get_attribute("class") or ""):
                    fail(name, f"{link.text}: differs but its row is not marked")
    screenshots(driver, name, expect)
    if expect.get("hostile"):
        check_hostile(driver, name, path)
    return elapsed


PWNED = "return window.__pwned === undefined ? null : String(window.__pwned)"
ACTIVE = ("return document.querySelectorAll('script, img, iframe, object, embed, link, base, meta[http-equiv=refresh]').length"
          " + [...document.querySelectorAll('*')].filter(e => [...e.attributes].some(a => a.name.startsWith('on'))).length")


def check_hostile(driver, name, path):
    if driver.execute_script(PWNED) is not None:
        fail(name, f"a script ran: {driver.execute_script(PWNED)}")
    if driver.execute_script(ACTIVE):
        fail(name, "the tree's markup became elements")
    text = driver.execute_script("return document.body.textContent")
    if "<script>" not in text and "<img src=x onerror" not in text:
        fail(name, "the markup is not shown as text")
    # The escaping alone holds: without the page's policy, nothing runs either.
    with open(path) as f:
        page = f.read()
    open_page = re.sub(r'<meta http-equiv="Content-Security-Policy"[^>]*>', "", page)
    if open_page == page:
        fail(name, "no Content-Security-Policy on the page")
    plain = path + ".no-policy.html"
    with open(plain, "w") as f:
        f.write(open_page)
    driver.get("file://" + plain)
    if driver.execute_script(PWNED) is not None or driver.execute_script(ACTIVE):
        fail(name, "without its policy, the page runs the tree's script")
    # And the probe sees a script when one does run: the same page with one
    # escaped script of the tree's turned back into markup.
    with open(plain, "w") as f:
        f.write(open_page.replace("&lt;script&gt;window.__pwned", "<script>window.__pwned", 1)
                .replace("&lt;/script&gt;", "</script>", 1))
    driver.get("file://" + plain)
    if driver.execute_script(PWNED) is None:
        fail(name, "the probe cannot see a script that runs")


def main():
    tmp = tempfile.mkdtemp(prefix="qv7042-report-")
    try:
        if SHOTS:
            os.makedirs(SHOTS, exist_ok=True)
        inputs = make_inputs(tmp)
        pages = []
        for name, args, side_args, expect in page_table(inputs):
            out = os.path.join(tmp, f"{name}.html")
            r = tool("report", *args, "-o", out, check=False)
            if r.returncode != 0:
                fail(name, f"report exited {r.returncode}: {r.stderr.decode()}")
                continue
            where = os.path.join(tmp, name + ".blocks")
            os.mkdir(where)
            block = args[0] if side_args[0] is None else None
            sides = [decode_json(a, block if a is None else None, where) for a in side_args]
            pages.append((name, out, sides, expect))
            # The head's digest is that of the block, as sha256sum gives it.
            blk = block or os.path.join(where, "side0.bin")
            want = subprocess.run(["sha256sum", blk], capture_output=True, text=True).stdout.split()[0]
            with open(out) as f:
                if f"<dt>SHA-256</dt><dd>{want}</dd>" not in f.read():
                    fail(name, f"the head does not give the block's SHA-256 {want}")
        t0 = time.monotonic()
        driver = start_chromium(os.path.join(tmp, "profile"))
        driver.get("about:blank")
        timings.append(("starting Chromium", time.monotonic() - t0))
        try:
            for name, out, sides, expect in pages:
                t0 = time.monotonic()
                loaded = check_page(driver, name, out, sides, expect)
                timings.append((f"{name}: load {loaded:.2f} s, checks and screenshots",
                                time.monotonic() - t0))
        finally:
            driver.quit()
    finally:
        shutil.rmtree(tmp, ignore_errors=True)
    for what, seconds in timings:
        print(f"  {seconds:6.2f} s  {what}")
    if failures:
        print(f"{len(failures)} failure(s)")
        return 1
    print(f"report pages checked in Chromium: {len(pages)}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
