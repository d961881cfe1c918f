// The browser build in headless Chromium: the introduction, typed answers (an accented letter
// among them), the dial and the animation's stops forwards and backwards equal to
// `ulmclock-cli picture` pixel for pixel but for the input cursor's cell, Pause and Shift, and
// the ends (Ctrl+Break, the program's own end) with the page saying the clock has stopped; the
// runtime's message boxes as the page's dialog; the sentence of a page served without the
// isolation headers.
//
//   node web_test.mjs URL CLI READER WORK [SCREENSHOT.png]
//
// URL serves the browser build's folder with the isolation headers (tools/serve_web.py): the
// clock's page is URL/site/, the message boxes' test program URL/test-site/. CLI is
// ulmclock-cli, READER tests/e2e's ulm_screen_text; WORK a folder for grabs and pictures.
// SCREENSHOT: where to write the page at the dial (the README's picture). ULM_WEB_PLAIN_URL serves
// the same folder without the isolation headers.
import { spawnSync } from "node:child_process";
import { ClockPage, fail, launch, waitUntil } from "./lib.mjs";

const [url, cli, reader, work, screenshot] = process.argv.slice(2);
if (!work) {
  console.error("usage: node web_test.mjs URL CLI READER WORK [SCREENSHOT.png]");
  process.exit(2);
}

const DIAL_PROMPT = "N = nouvel entr\\x82e, A = animation vers prochaine \\x82clipse? \\xdb";
const STOP_PROMPT = "S = STOP, ENTER = weiter? \\xdb";

// The canvas equals `ulmclock-cli picture ARGS` but for the input cursor at ROW, COLUMN.
async function expectPicture(clock, name, row, column, args) {
  const picture = `${work}/${name}.png`;
  const made = spawnSync(cli, ["picture", ...args, "--out", picture], { encoding: "utf8" });
  if (made.status !== 0) fail(`ulmclock-cli picture ${args.join(" ")}: ${made.stderr}`);
  const same = await waitUntil(30, async () =>
    (await clock.grab()) && clock.read(["picture", clock.grabFile, picture, String(row), String(column)]).status === 0);
  if (!same) fail(`${name}: the canvas differs from the picture: ${clock.reading}`);
}

async function expectEnded(clock, ...cells) {
  if (!(await waitUntil(30, async () => (await clock.state()) === "ended"))) {
    fail(`the page does not say the clock has stopped (state '${await clock.state()}')`);
  }
  const said = await clock.page.$eval("#status", (e) => e.textContent);
  if (!said.includes("reload the page")) fail(`the ended page says '${said}'`);
  // The canvas keeps its last picture.
  if (cells.length) await clock.expect("cells", ...cells);
}

const cases = {
  // The dial of 6 February 2027 09:00 and its picture; at its choice prompt an accented letter
  // typed on a layout that has it (é on the French 2 key), Pause and the keys that resume; then
  // Ctrl+Break (Chromium reports Ctrl+Pause as the key "Cancel").
  async dial(clock) {
    const ms = await clock.introduction();
    console.log(`introduction ${ms} ms after the load began`);
    await clock.enterEpoch("2027", "2", "6", "09:00");
    await clock.expect("cells", 3, 1, "  6. 2.2027", 4, 1, "  9: 0");
    await expectPicture(clock, "dial", 29, 59, ["--at", "2027-02-06 09:00"]);
    if (screenshot) await clock.page.screenshot({ path: screenshot, clip: { x: 0, y: 0, width: 1000, height: 720 } });
    const prompt = async (text) => {
      if (!(await waitUntil(30, () => clock.rowHas(29, `clipse? ${text}\\xdb`)))) {
        fail(`expected '? ${text}' on row 29: ${clock.reading}`);
      }
    };
    await clock.rawKey("é", "Digit2", { text: "é", keyCode: 50 });
    await prompt("\\x82");
    await clock.key("Backspace");
    await prompt("");
    // Suspended, the program gets no key: the first one only resumes it (q is lost, z arrives).
    await clock.key("Pause");
    await clock.page.keyboard.type("qz", { delay: 30 });
    await prompt("z");
    // Shift resumes too: w arrives.
    await clock.key("Pause");
    await clock.key("Shift");
    await clock.page.keyboard.type("w", { delay: 30 });
    await prompt("zw");
    await clock.page.keyboard.down("Control");
    await clock.rawKey("Cancel", "Pause", { modifiers: 2, keyCode: 3 });
    await clock.page.keyboard.up("Control");
    await expectEnded(clock, 3, 1, "  6. 2.2027");
  },

  // Forwards from 1 February 2027 13:00 to the first stop at the eclipse of 6 February.
  async forwards(clock) {
    await clock.introduction();
    await clock.enterEpoch("2027", "2", "1", "13:00");
    await clock.answer("a", 29);
    await clock.answer("+", 3);
    await clock.expect("cells", 3, 1, "  6. 2.2027", 4, 1, "  9: 0", 29, 2, STOP_PROMPT);
    await expectPicture(clock, "forwards", 29, 28, ["--at", "2027-02-01 13:00", "--stop", "1"]);
  },

  // Backwards from 10 February 2027 13:00 to the same eclipse's last half hour, then S: the
  // program's own end waits for a key, and the page says the clock has stopped.
  async backwards(clock) {
    await clock.introduction();
    await clock.enterEpoch("2027", "2", "10", "13:00");
    await clock.answer("a", 29);
    await clock.answer("-", 3);
    await clock.expect("cells", 3, 1, "  6. 2.2027", 4, 1, " 10:30", 29, 2, STOP_PROMPT);
    await expectPicture(clock, "backwards", 29, 28, ["--at", "2027-02-10 13:00", "--stop", "1", "--backward"]);
    await clock.answer("S", 29);
    await clock.expect("lines", 30, 1, "Press any key to continue");
    await clock.key("x");
    await expectEnded(clock, 30, 1, "Press any key to continue");
  },


  // The runtime's boxes as the page's dialog: an ordinary error asks whether to continue (Yes),
  // then the critical out-of-memory box (OK) ends the run.
  async boxes(clock) {
    const box = () => clock.page.$eval("#box", (b) => ({
      open: b.open,
      title: b.querySelector("#box-title").textContent,
      text: b.querySelector("#box-text").textContent,
      buttons: [...b.querySelectorAll("button")].filter((e) => !e.hidden).map((e) => e.textContent),
    }));
    const expectBox = async (title, text, buttons) => {
      let seen = null;
      const shown = await waitUntil(60, async () => {
        seen = await box();
        return seen.open && seen.title === title;
      });
      if (!shown) fail(`no box '${title}': ${JSON.stringify(seen)}; console: ${clock.consoleLines.join(" | ")}`);
      if (seen.text !== text || seen.buttons.join(",") !== buttons) fail(`box: ${JSON.stringify(seen)}`);
    };
    await expectBox("Unhandled Error #5 - ulmclock", "Line: 10 (in main module)\nIllegal function call\nContinue?", "Yes,No");
    await clock.page.click("#box-yes");
    await expectBox("Critical Error #18", "Out of memory", "OK");
    await clock.page.click("#box-ok");
    await expectEnded(clock);
    if ((await box()).open) fail("the box stayed open");
  },

  // Served without the isolation headers, the page says in one sentence what it needs.
  async unisolated(clock) {
    if (!(await waitUntil(30, async () => (await clock.state()) === "failed"))) {
      fail(`no failure sentence (state '${await clock.state()}')`);
    }
    const said = await clock.page.$eval("#status", (e) => e.textContent);
    if (!said.includes("Cross-Origin-Opener-Policy: same-origin") || !said.includes("Cross-Origin-Embedder-Policy: require-corp")) {
      fail(`the page says '${said}'`);
    }
  },
};

const browser = await launch();
let failed = 0;
try {
  // ULM_WEB_CASES="dial pause" runs only those.
  const only = (process.env.ULM_WEB_CASES || "").split(/\s+/).filter(Boolean);
  for (const [name, run] of Object.entries(cases)) {
    if (only.length && !only.includes(name)) continue;
    const base = name === "unisolated" ? process.env.ULM_WEB_PLAIN_URL : url;
    const clock = await ClockPage.open(browser, `${base}${name === "boxes" ? "test-site" : "site"}/`, reader, work);
    try {
      await run(clock);
      console.log(`ok   web ${name}`);
    } catch (e) {
      failed++;
      console.log(`FAIL web ${name}: ${e.message}`);
      if (clock.consoleLines.length) console.log(`  console: ${clock.consoleLines.join(" | ")}`);
      await clock.page.screenshot({ path: `${work}/${name}-failed.png` }).catch(() => {});
    }
    await clock.page.close();
  }
} finally {
  await browser.close();
}
process.exit(failed === 0 ? 0 : 1);
