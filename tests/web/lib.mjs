// What the browser tests and the browser benchmark share: Debian's Chromium through
// puppeteer-core, the canvas read back as a 640 x 480 PPM for ulm_screen_text (tests/e2e), keys
// typed through the DevTools protocol, and waits that poll with generous deadlines.
import { spawnSync } from "node:child_process";
import { writeFileSync } from "node:fs";
import { PNG } from "pngjs";
import puppeteer from "puppeteer-core";

// ULM_TEST_TIME_SCALE stretches every deadline, as for the other end-to-end tests.
const timeScale = Number(process.env.ULM_TEST_TIME_SCALE || "1") || 1;

export function fail(message) {
  throw new Error(message);
}

export async function waitUntil(seconds, condition, pollMs = 50) {
  const deadline = Date.now() + seconds * 1000 * timeScale;
  for (;;) {
    if (await condition()) return true;
    if (Date.now() > deadline) return false;
    await new Promise((resolve) => setTimeout(resolve, pollMs));
  }
}

export async function launch() {
  const args = ["--enable-unsafe-swiftshader", "--use-gl=angle", "--use-angle=swiftshader"];
  if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
  return puppeteer.launch({
    executablePath: process.env.ULM_CHROMIUM || "/usr/bin/chromium",
    headless: true,
    args,
  });
}

export class ClockPage {
  constructor(browser, page, reader, work) {
    this.browser = browser;
    this.page = page;
    this.reader = reader;
    this.work = work;
    this.grabFile = `${work}/grab.ppm`;
    this.reading = "";
    this.consoleLines = [];
    page.on("console", (m) => this.consoleLines.push(m.text()));
    page.on("pageerror", (e) => this.consoleLines.push(`page error: ${e.message}`));
  }

  // PROBE, when given, runs in the page before the page's own script.
  static async open(browser, url, reader, work, probe = null) {
    const page = await browser.newPage();
    if (probe) await page.evaluateOnNewDocument(probe);
    await page.setViewport({ width: 1000, height: 900 });
    const clock = new ClockPage(browser, page, reader, work);
    clock.cdp = await page.createCDPSession();
    clock.loadStart = Date.now();
    await page.goto(url, { waitUntil: "load" });
    return clock;
  }

  // The canvas as the page shows it, written as a binary PPM; false unless it is 640 x 480.
  async grab() {
    const canvas = await this.page.$("#screen");
    const png = PNG.sync.read(Buffer.from(await canvas.screenshot({ type: "png" })));
    this.lastPng = png;
    if (png.width !== 640 || png.height !== 480) {
      this.reading = `canvas shot ${png.width} x ${png.height}`;
      return false;
    }
    const rgb = Buffer.alloc(640 * 480 * 3);
    for (let i = 0, j = 0; i < png.data.length; i += 4, j += 3) {
      rgb[j] = png.data[i];
      rgb[j + 1] = png.data[i + 1];
      rgb[j + 2] = png.data[i + 2];
    }
    writeFileSync(this.grabFile, Buffer.concat([Buffer.from("P6\n640 480\n255\n"), rgb]));
    return true;
  }

  read(args) {
    const r = spawnSync(this.reader, args, { encoding: "latin1" });
    this.reading = `${r.stdout || ""}${r.stderr || ""}`.trim();
    return r;
  }

  // The grab's row as ulm_screen_text prints it (code page 437 escaped as \xNN).
  async rowText(row) {
    if (!(await this.grab())) return null;
    const r = this.read(["read", this.grabFile, String(row)]);
    return r.status === 0 ? r.stdout.replace(/\n$/, "") : null;
  }

  async rowHas(row, text) {
    const line = await this.rowText(row);
    return line !== null && line.includes(text);
  }

  // ulm_screen_text cells|lines on one grab.
  async shows(mode, ...places) {
    if (!(await this.grab())) return false;
    return this.read([mode, this.grabFile, ...places.map(String)]).status === 0;
  }

  async expect(mode, ...places) {
    if (!(await waitUntil(30, () => this.shows(mode, ...places)))) {
      fail(`the canvas does not show ${JSON.stringify(places)}: ${this.reading}`);
    }
  }

  async key(name) {
    await this.page.keyboard.press(name);
  }

  // A key event as a keyboard of any layout sends it (key: its text, code: the physical key).
  async rawKey(key, code, { text = "", modifiers = 0, keyCode = 0 } = {}) {
    const base = { key, code, modifiers, windowsVirtualKeyCode: keyCode, nativeVirtualKeyCode: keyCode };
    await this.cdp.send("Input.dispatchKeyEvent", { type: text ? "keyDown" : "rawKeyDown", text, unmodifiedText: text, ...base });
    await this.cdp.send("Input.dispatchKeyEvent", { type: "keyUp", ...base });
  }

  // Types TEXT, waits until the prompt on ROW shows it before the input cursor, then Enter.
  async answer(text, row, cursor = "\\xdb") {
    if (text) await this.page.keyboard.type(text, { delay: 30 });
    if (!(await waitUntil(30, () => this.rowHas(row, `? ${text}${cursor}`)))) {
      fail(`expected '? ${text}' and the cursor on row ${row}: ${this.reading}`);
    }
    await this.key("Enter");
  }

  // Waits for the introduction's prompt on the canvas; the milliseconds from the start of the
  // page's navigation (its time origin) to the grab that showed it.
  async introduction() {
    // Until the program begins its first line input the page is only asked for its count of them,
    // so that grabbing the canvas does not slow the loading it measures.
    const begun = async () => {
      try {
        return (await this.page.evaluate(() => (typeof ulmPage === "object" ? ulmPage.promptsBegun() : 0))) >= 1;
      } catch {
        return false;  // the page is still being replaced by the navigation
      }
    };
    await waitUntil(60, begun, 20);
    if (!(await waitUntil(60, () => this.rowHas(29, "Tiper la touche *Enter* pour d\\x82marrer? \\xdb"), 20))) {
      fail(`no introduction: ${this.reading}; console: ${this.consoleLines.join(" | ")}`);
    }
    const seen = Date.now();
    const origin = await this.page.evaluate(() => performance.timeOrigin);
    return Math.round(seen - origin);
  }

  // From the introduction to the choice prompt of the epoch's dial.
  async enterEpoch(year, month, day, time) {
    await this.answer("", 29);
    await this.expect("cells", 2, 10, "Ann\\x82e AAAA (- pour avant JC) (");
    await this.answer(year, 2);
    await this.expect("cells", 5, 10, "Mois MM (");
    await this.answer(month, 5);
    await this.expect("cells", 7, 10, "Jour JJ (");
    await this.answer(day, 7);
    await this.expect("lines", 9, 10, "Heure GMT HH:MM (13:00)? \\xdb");
    await this.answer(time, 9);
    await this.expect("cells", 29, 2, "S = STOP, ENTER = continuer? \\xdb");
    await this.answer("", 29);
    await this.expect("cells", 29, 2, "N = nouvel entr\\x82e, A = animation vers prochaine \\x82clipse? \\xdb");
  }

  async state() {
    return this.page.evaluate(() => document.body.dataset.state || "");
  }
}
