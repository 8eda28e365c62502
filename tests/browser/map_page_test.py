#!/usr/bin/python3
"""The map page in a real browser: Debian's Chromium, headless, driven through chromium-driver.

For each fixture of the table the run writes its JSON and its map; the JSON is checked
against doc/korva-result.schema.json, and the page is opened from its file and checked: no
script error and no request for any other file or host; the JSON it holds is the one --json
wrote; the spine has one node per key-line position with the games the JSON gives; every
variation's path (or the grouped edge it went into) and every departure stub is there with
its count; every number drawn is the JSON value it names; a click on a position shows the
large board; a screenshot at 1920x1080 is taken and checked for content.

    map_page_test.py --korva BUILD/korva --source SOURCE_DIR [--keep DIR] [--only NAME]

Exit 0 when every fixture passes. Runs without a terminal and as root (--no-sandbox).
"""

import argparse
import json
import os
import random
import struct
import subprocess
import sys
import tempfile
import zlib

import jsonschema
from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys


# ---------------------------------------------------------------------------------------
# Fixtures


def transposition_games():
    return (
        '[Event "follows"]\n\n1. e4 e5 2. Nf3 Nc6 3. Bb5 1-0\n\n'
        '[Event "transposes"]\n\n1. Nf3 Nc6 2. e4 e5 3. Bc4 0-1\n\n'
        "1. e4 e5 2. Nf3 Nf6 1/2-1/2\n"
        "1. e4 e5 2. Nf3 d6 1-0\n"
        "1. e4 c5 *\n"
        "1. e4 e5 2. Nf3 Nf6 0-1\n"
        "1. Nf3 Nc6 2. e4 Nf6 1-0\n"
        "1. e4 e5 2. Nc3 Nc6 3. Nf3 Bb4 0-1\n"
        "1. Nf3 e5 1-0\n"
    )


def many_orders_games(count, seed):
    """Games that play a3 b3 c3 d3 e3 and a6 b6 c6 d6 e6 in many orders, some leaving."""
    rng = random.Random(seed)
    white = ["a3", "b3", "c3", "d3", "e3"]
    black = ["a6", "b6", "c6", "d6", "e6"]
    seen = set()
    games = []
    results = ["1-0", "0-1", "1/2-1/2", "*"]
    while len(games) < count:
        w = white[:]
        b = black[:]
        rng.shuffle(w)
        rng.shuffle(b)
        order = tuple(w + b)
        if order in seen:
            continue
        seen.add(order)
        moves = []
        for i in range(5):
            moves.append(f"{i + 1}. {w[i]} {b[i]}")
        text = " ".join(moves)
        if len(games) % 7 == 0:
            text += " 6. h3"
        games.append(text + " " + results[len(games) % 4] + "\n")
    return "".join(games)


# Each fixture: the key line's text, the search files (name -> text, or a path under the
# source tree), the perspective, and what the page must say besides the common checks.
FIXTURES = [
    {
        "name": "demo",
        "key": {"path": "demo/SicilianKey.txt"},
        "search": [{"path": "demo/Sample1.pgn"}, {"path": "demo/Sample2-rich.pgn.gz"}],
        "perspective": "both",
        "screenshot": True,
    },
    {
        "name": "transpositions-white",
        "key": {"text": "1. e4 e5 2. Nf3 Nc6 *\n"},
        "search": [{"name": "games.pgn", "text": transposition_games()}],
        "perspective": "white",
    },
    {
        "name": "transpositions-black",
        "key": {"text": "1. e4 e5 2. Nf3 Nc6 *\n"},
        "search": [{"name": "games.pgn", "text": transposition_games()}],
        "perspective": "black",
    },
    {
        "name": "classic-strict",
        "key": {"name": "Key <1>.txt", "text": "1. e4 e5 2. Nf3 Nc6 *\n"},
        "search": [{"name": "games.pgn", "text": transposition_games()}],
        "perspective": "both",
        "args": ["--limits", "classic", "--strict"],
        "json": lambda d: d["settings"]["limits"] == "classic" and d["settings"]["strict"]
        and d["key"]["file"].endswith("Key <1>.txt"),
    },
    {
        "name": "bad-move-left-out",
        "key": {"text": "1. e4 e5 2. Nf3 Nc6 *\n"},
        "search": [{"name": "partie\xe9.pgn",
                    "text": transposition_games() + "1. e4 e5 2. Q\xe9 Nc6 1-0\n"}],
        "perspective": "both",
        "json": lambda d: d["files"][0]["left_out"]["bad_move"] == 1
        and d["files"][0]["games_read"] == 10 and d["files"][0]["games_indexed"] == 9
        and "Q\u00e9" in d["files"][0]["notices"][0] and not d["settings"]["strict"],
    },
    {
        "name": "one-halfmove",
        "key": {"text": "1. e4 *\n"},
        "search": [{"path": "tests/fixtures/gametext/Sample1.pgn"}],
        "perspective": "both",
    },
    {
        "name": "no-game-reaches",
        "key": {"text": "1. a4 a5 2. h4 h5 3. Ra3 Ra6 *\n"},
        "search": [{"path": "tests/fixtures/gametext/Sample1.pgn"}],
        "perspective": "both",
        "no_game": True,
    },
    {
        "name": "many-orders",
        "key": {"text": "1. a3 a6 2. b3 b6 3. c3 c6 4. d3 d6 5. e3 e6 *\n"},
        "search": [{"name": "orders.pgn", "text": many_orders_games(320, 7)}],
        "perspective": "both",
        "grouped": True,
    },
]


# ---------------------------------------------------------------------------------------
# A PNG's pixels, without an imaging library


def png_pixels(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG")
    pos = 8
    idat = b""
    width = height = 0
    channels = 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos : pos + 8])
        body = data[pos + 8 : pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 8 or interlace != 0 or colour not in (2, 6):
                raise ValueError("unexpected PNG format")
            channels = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            break
    raw = zlib.decompress(idat)
    stride = width * channels
    rows = []
    previous = bytearray(stride)
    at = 0
    for _ in range(height):
        kind = raw[at]
        line = bytearray(raw[at + 1 : at + 1 + stride])
        at += 1 + stride
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            upper_left = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - upper_left
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - upper_left)
                pred = left if pa <= pb and pa <= pc else (up if pb <= pc else upper_left)
                line[i] = (line[i] + pred) & 255
        rows.append(bytes(line))
        previous = line
    return width, height, channels, rows


def check_screenshot(path, problems):
    width, height, channels, rows = png_pixels(path)
    if (width, height) != (1920, 1080):
        problems.append(f"screenshot is {width}x{height}, not 1920x1080")
        return
    colours = set()
    dark = 0
    samples = 0
    for y in range(0, height, 4):
        row = rows[y]
        for x in range(0, width, 4):
            p = row[x * channels : x * channels + 3]
            colours.add(p)
            samples += 1
            if sum(p) < 300:
                dark += 1
    # Text, boards and edges: many colours and a fair share of dark pixels, on a white page.
    if len(colours) < 50:
        problems.append(f"screenshot holds only {len(colours)} colours")
    if dark < samples // 400:
        problems.append(f"screenshot is nearly blank ({dark} dark samples of {samples})")


# ---------------------------------------------------------------------------------------
# The checks of one page


def value_at(data, path):
    node = data
    for part in path.split("."):
        node = node[int(part)] if isinstance(node, list) else node[part]
    return node


def check_page(driver, fixture, html_path, json_text, problems):
    data = json.loads(json_text)
    url = "file://" + html_path
    driver.get_log("browser")
    driver.get_log("performance")
    driver.get(url)

    # The JSON held by the page is the one --json wrote.
    held = driver.execute_script(
        "return document.getElementById('korva-result').textContent;")
    if held.replace("<\\/", "</") != json_text:
        problems.append("the JSON held by the page differs from the --json output")

    # Spine: one node per key-line position, with its games.
    positions = data["key"]["positions"]
    spine = driver.find_elements(By.CSS_SELECTOR, "g.spine-node")
    if len(spine) != len(positions):
        problems.append(f"{len(spine)} spine nodes for {len(positions)} key-line positions")
    for node in spine:
        h = int(node.get_attribute("data-spine"))
        shown = node.find_element(By.CSS_SELECTOR, f'[data-json="key.positions.{h}.games"]')
        if int(shown.text) != positions[h]["games"]:
            problems.append(f"spine node {h} shows {shown.text} games, JSON {positions[h]['games']}")
        if node.get_attribute("data-fen") != positions[h]["fen"]:
            problems.append(f"spine node {h} has another position than the JSON's")
        if not node.find_elements(By.TAG_NAME, "title"):
            problems.append(f"spine node {h} has no tooltip")

    # Every position has its tooltip; every text but the pieces on the small boards is at
    # least 12 pixels high, legible at 100 % zoom.
    untitled = driver.execute_script(
        "return Array.from(document.querySelectorAll('g.node'))"
        ".filter(function(n){return !n.querySelector('title');}).length;")
    if untitled:
        problems.append(f"{untitled} positions have no tooltip")
    smallest = driver.execute_script(
        "var least=1000;document.querySelectorAll('body *').forEach(function(e){"
        "if(e.closest('.pw,.pb')||e.closest('title')||e.closest('script'))return;"
        "var own=Array.from(e.childNodes).some(function(c){return c.nodeType===3&&c.textContent.trim();});"
        "if(own)least=Math.min(least,parseFloat(getComputedStyle(e).fontSize));});return least;")
    if smallest < 12:
        problems.append(f"text of {smallest}px, below the 12px legible at 100 %")

    # Every number drawn is the JSON value it names.
    numbers = driver.execute_script(
        "return Array.from(document.querySelectorAll('[data-json]'))"
        ".map(function(e){return [e.getAttribute('data-json'), e.textContent];});")
    for path, text in numbers:
        try:
            want = value_at(data, path)
        except (KeyError, IndexError, ValueError):
            problems.append(f"a drawn number names {path}, which the JSON has not")
            continue
        if str(want) != text:
            problems.append(f"{path} is drawn as {text}, JSON {want}")

    # Every variation: its path, edge by edge, or the grouped edge it went into; its count in
    # the list of move orders.
    edges = driver.execute_script(
        "return Array.from(document.querySelectorAll('path.edge')).map(function(e){return ["
        "+e.getAttribute('data-halfmove'), e.getAttribute('data-variations'),"
        "+e.getAttribute('data-games'), e.querySelector('title') !== null];});")
    through = {}
    for halfmove, members, games, titled in edges:
        if not titled:
            problems.append(f"an edge at halfmove {halfmove} has no tooltip")
        ids = [int(v) for v in members.split()] if members else []
        if sum(data["variations"][v]["total"] for v in ids) != games:
            problems.append(f"an edge at halfmove {halfmove} counts {games} games")
        for v in ids:
            through.setdefault(v, set()).add(halfmove)
    groups = driver.execute_script(
        "return Array.from(document.querySelectorAll('g.group')).map(function(g){return ["
        "g.getAttribute('data-variations'), g.querySelector('text').textContent];});")
    grouped = set()
    for members, label in groups:
        ids = [int(v) for v in members.split()]
        grouped.update(ids)
        games = sum(data["variations"][v]["total"] for v in ids)
        if label != f"other move orders ({games} games)":
            problems.append(f"grouped edge labelled {label!r} for {games} games")
    drawn = 0
    for i, v in enumerate(data["variations"]):
        if i in grouped:
            continue
        drawn += 1
        missing = set(range(1, v["joins_at"] + 1)) - through.get(i, set())
        if missing:
            problems.append(f"variation {i} has no edge at halfmoves {sorted(missing)}")
    if drawn + len(groups) > 200:
        problems.append(f"{drawn} paths and {len(groups)} grouped edges: more than 200")
    if fixture.get("grouped") and not groups:
        problems.append("more than 200 variations but no grouped edge")
    rows = driver.find_elements(By.CSS_SELECTOR, "tr[data-variation]")
    if len(rows) != len(data["variations"]):
        problems.append(f"{len(rows)} rows of move orders for {len(data['variations'])}")

    # Every departure: a stub off its position with its count, or said to be off the map.
    stubs = driver.execute_script(
        "return Array.from(document.querySelectorAll('g.stub')).map(function(g){return ["
        "+g.getAttribute('data-line'), +g.getAttribute('data-departure'),"
        "g.querySelector('[data-json]').textContent, g.classList.contains('by-white'),"
        "g.querySelector('title') !== null];});")
    seen = {(line, dep): (text, white, titled) for line, dep, text, white, titled in stubs}
    for i, line in enumerate(data["summary"]):
        for j, dep in enumerate(line["departures"]):
            if (i, j) not in seen:
                if not fixture.get("grouped"):
                    problems.append(f"no stub for departure {j} of summary line {i}")
                continue
            text, white, titled = seen[(i, j)]
            if int(text) != dep["games"]:
                problems.append(f"stub {i}.{j} shows {text} games, JSON {dep['games']}")
            if white != (line["halfmove"] % 2 == 1):
                problems.append(f"stub {i}.{j} has the colour of the other side")
            if not titled:
                problems.append(f"stub {i}.{j} has no tooltip")
    perspective = data["settings"]["perspective"]
    if perspective != "both":
        wrong = [s for s in stubs if s[3] == (perspective == "white")]
        if wrong:
            problems.append(f"{len(wrong)} stubs of the perspective's own side")

    # The page says when no game reaches the line.
    says = bool(driver.find_elements(By.ID, "no-game"))
    if says != bool(fixture.get("no_game")):
        problems.append("the page " + ("says" if says else "does not say") +
                        " that no game reaches the line")

    # A click on a position shows it large; Escape closes it.
    target = spine[-1] if spine else None
    if target is not None:
        driver.execute_script("arguments[0].scrollIntoView({block:'center'});", target)
        target.find_element(By.TAG_NAME, "circle").click()
        box = driver.find_element(By.ID, "board-box")
        if not box.is_displayed():
            problems.append("a click on a position shows no large board")
        else:
            squares = driver.find_elements(By.CSS_SELECTOR, "#large-board rect")
            caption = driver.find_element(By.ID, "board-caption").text
            if len(squares) != 64:
                problems.append(f"the large board has {len(squares)} squares")
            if positions[-1]["fen"] not in caption:
                problems.append("the large board's caption lacks the position's FEN")
            pieces = driver.execute_script(
                "return document.querySelectorAll('#large-board text').length;")
            placement = positions[-1]["fen"].split(" ")[0]
            want = sum(1 for c in placement if c.isalpha()) + 16
            if pieces != want:
                problems.append(f"the large board draws {pieces} texts, {want} wanted")
        driver.find_element(By.TAG_NAME, "body").send_keys(Keys.ESCAPE)
        if box.is_displayed():
            problems.append("Escape does not close the large board")

    # No script error, and no request for anything but the page itself.
    for entry in driver.get_log("browser"):
        if entry.get("level") == "SEVERE":
            problems.append("browser error: " + entry.get("message", ""))
    for entry in driver.get_log("performance"):
        message = json.loads(entry["message"])["message"]
        if message.get("method") == "Network.requestWillBeSent":
            requested = message["params"]["request"]["url"]
            if requested != url:
                problems.append("the page requested " + requested)
    resources = driver.execute_script("return performance.getEntriesByType('resource').length;")
    if resources:
        problems.append(f"the page loaded {resources} resources")


def open_browser():
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for flag in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
                 "--hide-scrollbars", "--force-device-scale-factor=1", "--window-size=1920,1080",
                 "--font-render-hinting=none"):
        options.add_argument(flag)
    options.set_capability("goog:loggingPrefs", {"browser": "ALL", "performance": "ALL"})
    driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
    driver.set_window_size(1920, 1080)
    return driver


def screenshot(driver, html_path, png_path):
    """The page at 1920x1080, from its top: the viewport, scrollbars hidden."""
    driver.get("file://" + html_path)
    driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                           {"width": 1920, "height": 1080, "deviceScaleFactor": 1,
                            "mobile": False})
    driver.save_screenshot(png_path)
    driver.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})


def run_fixture(args, fixture, work, schema):
    problems = []
    folder = os.path.join(work, fixture["name"])
    os.makedirs(folder, exist_ok=True)

    def place(entry, default):
        if "path" in entry:
            return os.path.join(args.source, entry["path"])
        name = os.path.join(folder, entry.get("name", default))
        with open(name, "w", encoding="latin-1") as f:
            f.write(entry["text"])
        return name

    key = place(fixture["key"], "Key.txt")
    search = [place(s, f"search{i}.pgn") for i, s in enumerate(fixture["search"])]
    json_path = os.path.join(folder, "result.json")
    html_path = os.path.join(folder, "map.html")
    command = [args.korva, "--quiet", "--key", key, "--perspective", fixture["perspective"],
               "--json", json_path, "--map", html_path] + fixture.get("args", []) + ["--"] + search
    run = subprocess.run(command, stdin=subprocess.DEVNULL, capture_output=True, cwd=folder)
    if run.returncode != 0:
        return [f"korva ended with {run.returncode}: {run.stderr.decode(errors='replace')}"]
    with open(json_path, "rb") as f:
        json_bytes = f.read()
    with open(html_path, "rb") as f:
        page_bytes = f.read()
    try:
        jsonschema.validate(json.loads(json_bytes), schema)
    except jsonschema.ValidationError as error:
        problems.append(f"the JSON breaks the schema: {error.message} at {list(error.path)}")
    if "json" in fixture and not fixture["json"](json.loads(json_bytes)):
        problems.append("the JSON does not hold what the fixture expects")
    # The same input gives the same bytes.
    again = subprocess.run(command, stdin=subprocess.DEVNULL, capture_output=True, cwd=folder)
    with open(json_path, "rb") as f:
        if again.returncode != 0 or f.read() != json_bytes:
            problems.append("a second run wrote other JSON bytes")
    with open(html_path, "rb") as f:
        if f.read() != page_bytes:
            problems.append("a second run wrote another page")
    return problems, html_path, json_bytes.decode("utf-8")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--korva", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--keep", help="a folder to keep the pages and screenshots in")
    parser.add_argument("--only", help="the one fixture to run")
    args = parser.parse_args()
    args.korva = os.path.abspath(args.korva)
    args.source = os.path.abspath(args.source)

    with open(os.path.join(args.source, "doc", "korva-result.schema.json")) as f:
        schema = json.load(f)
    jsonschema.Draft202012Validator.check_schema(schema)

    failed = 0
    with tempfile.TemporaryDirectory() as temp:
        work = args.keep or temp
        driver = open_browser()
        try:
            for fixture in FIXTURES:
                if args.only and fixture["name"] != args.only:
                    continue
                result = run_fixture(args, fixture, work, schema)
                if isinstance(result, list):
                    problems = result
                else:
                    problems, html_path, json_text = result
                    check_page(driver, fixture, html_path, json_text, problems)
                    png = os.path.join(os.path.dirname(html_path), "screenshot.png")
                    screenshot(driver, html_path, png)
                    check_screenshot(png, problems)
                status = "ok" if not problems else "FAILED"
                print(f"{fixture['name']}: {status}")
                for p in problems:
                    print("    " + p)
                failed += bool(problems)
        finally:
            driver.quit()
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
