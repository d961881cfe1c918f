// Writes data/real_eclipses.csv: every real solar and lunar eclipse whose peak falls in the
// years -1999 to 3000 (UT, proleptic Gregorian, astronomical years), as computed by the npm
// package astronomy-engine (MIT licence), version pinned in package.json and package-lock.json.
//
// ulmclock-cli compare checks the clock's eclipses against this list. The build reads only the
// committed CSV; Node is needed only to regenerate it:
//
//   cd tools/real-eclipses && npm ci && node gen_real_eclipses.mjs > ../../data/real_eclipses.csv
//
// Columns: family (solar|lunar), kind (as the library names it: solar total, annular or partial
// -- it has no hybrid class -- and lunar total, partial or penumbral), jd_ut (Julian Day of the
// peak in UT: greatest eclipse for the Sun, the Moon's peak for the Moon) and date_ut (the same
// instant as 'Y-MM-DD HH:MM', rounded to the minute, for people reading the file).
import { readFileSync } from "node:fs";
import * as Astronomy from "astronomy-engine";

const kFirstYear = -1999;
const kLastYear = 3000;
// Julian Day of the library's time origin (2000-01-01 12:00 UT).
const kJ2000 = 2451545.0;
const kMsPerDay = 86400000;

const version = JSON.parse(
  readFileSync(new URL("./node_modules/astronomy-engine/package.json", import.meta.url)),
).version;

// Midnight UT at the start of 1 January of an astronomical year, as a JS Date (proleptic
// Gregorian at every year, which is also how the clock counts).
function startOfYear(year) {
  const d = new Date(0);
  d.setUTCFullYear(year, 0, 1);
  d.setUTCHours(0, 0, 0, 0);
  return d;
}

function pad(n, width) {
  return String(n).padStart(width, "0");
}

// 'Y-MM-DD HH:MM' of a Julian Day (UT) as written in the file (6 decimals), rounded to the
// minute as floor(x + 0.5) from 1970-01-01 00:00 (JD 2440587.5): the same double arithmetic as
// the program's reader, so both name the same minute. The calendar is the JS Date's.
function dateText(jd) {
  const minutes = Math.floor((Number(jd.toFixed(6)) - 2440587.5) * 1440 + 0.5);
  const d = new Date(minutes * 60000);
  return (
    `${d.getUTCFullYear()}-${pad(d.getUTCMonth() + 1, 2)}-${pad(d.getUTCDate(), 2)} ` +
    `${pad(d.getUTCHours(), 2)}:${pad(d.getUTCMinutes(), 2)}`
  );
}

const start = startOfYear(kFirstYear);
const end = startOfYear(kLastYear + 1);
const endUt = (end.getTime() - Date.UTC(2000, 0, 1, 12)) / kMsPerDay;

const rows = [];
for (let e = Astronomy.SearchGlobalSolarEclipse(start); e.peak.ut < endUt;
     e = Astronomy.NextGlobalSolarEclipse(e.peak)) {
  rows.push({ family: "solar", kind: e.kind, jd: e.peak.ut + kJ2000 });
}
for (let e = Astronomy.SearchLunarEclipse(start); e.peak.ut < endUt;
     e = Astronomy.NextLunarEclipse(e.peak)) {
  rows.push({ family: "lunar", kind: e.kind, jd: e.peak.ut + kJ2000 });
}
rows.sort((a, b) => a.jd - b.jd);

const out = [];
out.push(`# Real solar and lunar eclipses with their peak in the years ${kFirstYear} to ${kLastYear} (UT).`);
out.push(`# Generated with the npm package astronomy-engine ${version} (MIT licence) by`);
out.push("#   cd tools/real-eclipses && npm ci && node gen_real_eclipses.mjs > ../../data/real_eclipses.csv");
out.push("# jd_ut: Julian Day (UT) of greatest eclipse (solar) or of the peak (lunar); date_ut: the same,");
out.push("# proleptic Gregorian, astronomical year, rounded to the minute.");
out.push("family,kind,jd_ut,date_ut");
for (const r of rows) {
  out.push(`${r.family},${r.kind},${r.jd.toFixed(6)},${dateText(r.jd)}`);
}
process.stdout.write(out.join("\n") + "\n");
