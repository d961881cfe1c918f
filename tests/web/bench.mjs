// The browser half of the benchmark (tests/web/bench.sh): the time from the page's load to the
// introduction on the canvas, where that time goes, and the animation from the Enter at each stop
// FROM to stop FROM + 1, summed over the FROMs, forwards from the epoch, as
// tests/web/native_stretch.cpp times it on the native runtime.
//
// The stretches are timed inside the page, from the Enter's key event to the page's first sight
// of the next stop's line input (its count of begun line inputs, polled every few milliseconds),
// so that the DevTools protocol's round trips, slow on a loaded machine, are not counted.
//
//   node bench.mjs URL READER WORK YEAR MONTH DAY HH:MM FROM...
// Prints "introduction_ms=T stretch_ms=S html_ms=H script_ms=J wasm_ms=W workers_ms=K
// first_input_ms=P" (the times of the load's stages from the start of the navigation).
import { ClockPage, fail, launch, waitUntil } from "./lib.mjs";

const [url, reader, work, year, month, day, time, ...froms] = process.argv.slice(2);
if (!froms.length) {
  console.error("usage: node bench.mjs URL READER WORK YEAR MONTH DAY HH:MM FROM...");
  process.exit(2);
}
const timed = froms.map(Number);

// Installed before the page's own script: the time the program began its first line input, and a
// timer for one stretch (armed from outside, started by the next Enter's key event, stopped when
// the count of begun line inputs passes the one given).
function pageProbe() {
  const begun = () => (typeof ulmPage === "object" ? ulmPage.promptsBegun() : -1);
  window.ulmBench = { firstInput: 0, stretch: null };
  const first = setInterval(() => {
    if (begun() >= 1) {
      window.ulmBench.firstInput = performance.now();
      clearInterval(first);
    }
  }, 2);
  window.ulmBench.arm = (after) => {
    const s = (window.ulmBench.stretch = { start: 0, end: 0 });
    const onKey = (e) => {
      if (e.key !== "Enter") return;
      window.removeEventListener("keydown", onKey, true);
      s.start = performance.now();
      const poll = () => {
        if (begun() > after) s.end = performance.now();
        else setTimeout(poll, 1);
      };
      poll();
    };
    window.addEventListener("keydown", onKey, true);
  };
}

const browser = await launch();
try {
  const clock = await ClockPage.open(browser, url, reader, work, pageProbe);
  const introductionMs = await clock.introduction();
  const stages = await clock.page.evaluate(() => {
    const end = (name) => {
      const found = performance.getEntriesByType("resource").filter((e) => e.name.endsWith(name));
      return found.length ? Math.round(Math.max(...found.map((e) => e.responseEnd))) : -1;
    };
    const nav = performance.getEntriesByType("navigation")[0];
    return `html_ms=${Math.round(nav.responseEnd)} script_ms=${end("/app.js")} wasm_ms=${end("/app.wasm")} ` +
      `workers_ms=${end("/app.worker.js")} first_input_ms=${Math.round(window.ulmBench.firstInput)}`;
  });
  const begun = () => clock.page.evaluate(() => ulmPage.promptsBegun());
  let prompts = 0;
  const nextPrompt = async () => {
    let now = 0;
    if (!(await waitUntil(60, async () => (now = await begun()) > prompts, 5))) fail(`no prompt after ${prompts}`);
    prompts = now;
  };
  for (const text of ["", year, month, day, time, "", "a", "+"]) {
    await nextPrompt();
    if (text) await clock.page.keyboard.type(text);
    await clock.key("Enter");
  }
  let stretchMs = 0;
  for (let stop = 1; stop <= Math.max(...timed); ++stop) {
    await nextPrompt();
    if (!timed.includes(stop)) {
      await clock.key("Enter");
      continue;
    }
    await clock.page.evaluate((after) => window.ulmBench.arm(after), prompts);
    await clock.key("Enter");
    const done = () => clock.page.evaluate(() => window.ulmBench.stretch.end > 0);
    if (!(await waitUntil(60, done, 5))) fail(`no stop ${stop + 1}`);
    stretchMs += await clock.page.evaluate(() => window.ulmBench.stretch.end - window.ulmBench.stretch.start);
  }
  console.log(`introduction_ms=${introductionMs} stretch_ms=${stretchMs.toFixed(1)} ${stages}`);
} finally {
  await browser.close();
}
