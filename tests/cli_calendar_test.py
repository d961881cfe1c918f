#!/usr/bin/env python3
"""The calendars of `ulmclock-cli eclipses --format ics`, read by a real iCalendar parser.

Usage: cli_calendar_test.py PATH-TO-ulmclock-cli
Checks the clock's eclipses (--events) and the real ones (--real) against the same lists as
CSV, the file's form (CRLF, folding, VERSION/PRODID), UIDs that stay when the list starts
elsewhere, and the refusal of years a calendar file cannot hold.
"""
import csv
import io
import subprocess
import sys
import unittest
from datetime import datetime, timezone

from icalendar import Calendar

CLI = None


def run(*args):
    return subprocess.run([CLI, "eclipses", *args], capture_output=True, check=False)


def csv_rows(*args):
    r = run(*args, "--format", "csv")
    assert r.returncode == 0, r.stderr
    return list(csv.DictReader(io.StringIO(r.stdout.decode("utf-8"))))


def calendar(*args):
    r = run(*args, "--format", "ics")
    assert r.returncode == 0, r.stderr
    return r.stdout, Calendar.from_ical(r.stdout)


def utc(date, time):
    return datetime.fromisoformat(f"{date}T{time}").replace(tzinfo=timezone.utc)


class CalendarTest(unittest.TestCase):
    def test_the_file_is_rfc_5545_text(self):
        raw, cal = calendar("--from", "2027-01-01", "--to", "2027-12-31", "--events")
        self.assertTrue(raw.endswith(b"\r\n"))
        lines = raw.split(b"\r\n")[:-1]
        self.assertNotIn(b"\n", b"".join(lines))
        for line in lines:
            self.assertLessEqual(len(line), 75, line)
            line.decode("utf-8")  # folding never cuts a character
        self.assertTrue(any(line.startswith(b" ") for line in lines), "nothing was folded")
        self.assertEqual(cal.name, "VCALENDAR")
        self.assertEqual(str(cal["VERSION"]), "2.0")
        self.assertIn("ulmclock-cli", str(cal["PRODID"]))

    def test_the_clocks_eclipses_from_first_to_last_stop(self):
        args = ("--from", "2027-01-01", "--to", "2027-12-31", "--events")
        rows = csv_rows(*args)
        _, cal = calendar(*args)
        events = cal.walk("VEVENT")
        self.assertEqual(len(events), len(rows))
        self.assertEqual(len(rows), 5)
        for row, event in zip(rows, events):
            start = event.decoded("DTSTART")
            self.assertEqual(start, utc(row["first_date"], row["first_time"]))
            if int(row["stops"]) > 1:
                self.assertEqual(event.decoded("DTEND"), utc(row["last_date"], row["last_time"]))
            else:
                self.assertNotIn("DTEND", event)
            self.assertEqual(str(event["SUMMARY"]), row["line1"] + " " + row["line2"])
            english = {"solar": "solar eclipse", "lunar": "lunar eclipse"}[row["family"]]
            self.assertIn(english, str(event["DESCRIPTION"]))
            self.assertIsInstance(event.decoded("DTSTAMP"), datetime)
        self.assertEqual(str(events[0]["SUMMARY"]), "éclipse solaire totale")
        self.assertEqual(
            str(events[0]["DESCRIPTION"]),
            "Total solar eclipse as the astronomical clock of Ulm shows it: 4 stops of its "
            "animation, from 2027-02-06 09:00 UT to 2027-02-06 10:30 UT",
        )

    def test_the_real_eclipses_at_their_peak(self):
        args = ("--real", "--from", "2027-01-01", "--count", "6")
        rows = csv_rows(*args)
        _, cal = calendar(*args)
        events = cal.walk("VEVENT")
        self.assertEqual(len(events), 6)
        for row, event in zip(rows, events):
            self.assertEqual(event.decoded("DTSTART"), utc(row["date"], row["time"]))
            self.assertNotIn("DTEND", event)
            self.assertIn(f"{row['kind']} {row['family']} eclipse", str(event["DESCRIPTION"]).lower())
            self.assertIn(row["jd_ut"], str(event["DESCRIPTION"]))
        self.assertEqual(str(events[0]["SUMMARY"]), "éclipse solaire annulaire")
        self.assertEqual(str(events[1]["SUMMARY"]), "lune dans la pénombre de la terre")

    def test_uids_name_the_eclipse_not_the_run(self):
        # From 1900 the clock's stops fall minutes away from those of a list started in 2027;
        # the UIDs stay, so that importing the newer file updates the events.
        late = calendar("--from", "2027-01-01", "--to", "2027-12-31", "--events")[1]
        early = calendar("--from", "1900-01-01", "--to", "2027-12-31", "--events")[1]
        late_uids = [str(e["UID"]) for e in late.walk("VEVENT")]
        early_events = {str(e["UID"]): e for e in early.walk("VEVENT")}
        self.assertEqual(len(set(late_uids)), len(late_uids))
        self.assertEqual(len(early_events), len(early.walk("VEVENT")))
        moved = 0
        for event in late.walk("VEVENT"):
            twin = early_events[str(event["UID"])]
            delta = abs(twin.decoded("DTSTART") - event.decoded("DTSTART"))
            self.assertLess(delta.total_seconds(), 6 * 3600)
            moved += delta.total_seconds() > 0
        self.assertGreater(moved, 0, "the two lists had the same times: no test of the UIDs")
        real = [str(e["UID"]) for e in calendar("--real", "--from", "2027-01-01")[1].walk("VEVENT")]
        self.assertEqual(len(set(real)), len(real))
        self.assertFalse(set(real) & set(late_uids))

    def test_years_a_calendar_cannot_hold(self):
        for args in (
            ("--events", "--from", "0-06-01"),
            ("--events", "--from", "9999-06-01", "--to", "10000-06-01"),
            ("--real", "--from", "-500-01-01"),
            ("--real", "--from", "2027-01-01", "--to", "12000-01-01"),
        ):
            r = run(*args, "--format", "ics")
            self.assertEqual(r.returncode, 2, args)
            self.assertEqual(r.stdout, b"", args)
            self.assertIn(b"a calendar file holds the years 1 to 9999 only", r.stderr, args)
            self.assertEqual(r.stderr.count(b"\n"), 1, args)
        # A list that runs into the end of year 9999 stops there, says so, and is a whole file.
        r = run("--events", "--from", "9999-06-01", "--count", "100", "--format", "ics")
        self.assertEqual(r.returncode, 0)
        self.assertIn(b"the calendar stops at the end of year 9999", r.stderr)
        cal = Calendar.from_ical(r.stdout)
        self.assertGreater(len(cal.walk("VEVENT")), 0)
        r = run("--real", "--from", "20-01-01", "--backward", "--count", "200", "--format", "ics")
        self.assertEqual(r.returncode, 0)
        self.assertIn(b"the calendar stops at the start of year 1", r.stderr)
        years = {e.decoded("DTSTART").year for e in Calendar.from_ical(r.stdout).walk("VEVENT")}
        self.assertEqual(min(years), 1)

    def test_stops_are_no_calendar(self):
        r = run("--from", "2027-01-01", "--format", "ics")
        self.assertEqual(r.returncode, 2)
        self.assertEqual(r.stdout, b"")


if __name__ == "__main__":
    CLI = sys.argv.pop(1)
    unittest.main()
