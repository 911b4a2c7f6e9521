#!/usr/bin/env python3
"""The studio's figures as one HTML page of charts (inline SVG, no scripts), from ClickHouse.

    scripts/analytics-report.py --url URL --out FILE [--table kelvarro.events]
                                [--since YYYY-MM-DD] [--until YYYY-MM-DD] [--json FILE]

URL is any address of the server (the game's --analytics-url will do); only its scheme, host,
port and user are used, and only SELECT queries are sent, read-only. The days run from --since
to --until (by the event's time, UTC; by default the 30 days up to the last one with events).
Rows whose device clock was out of range are left out of the days and counted apart.

Copies of an event merge in the table; counts go by event id and sums over one row per event
(or per order, for purchases), so a copy that has not merged yet, or one in another month's
partition, is counted once. --json writes the same figures as JSON.
"""
import argparse
import datetime
import html
import json
import math
import re
import sys

from clickhouse_http import Server

FORMATS = ("interstitial", "rewarded", "banner")


def num(v):
    return float(v) if v not in (None, "") else 0.0


def day_text(d):
    return d.isoformat()


def parse_day(text, what):
    if text is None:
        return None
    if not re.fullmatch(r"\d{4}-\d{2}-\d{2}", text):
        sys.exit(f"analytics-report: {what} must be a day, YYYY-MM-DD")
    try:
        return datetime.date.fromisoformat(text)
    except ValueError:
        sys.exit(f"analytics-report: {what} is no day of the calendar: {text}")


def figures(server, table, since, until):
    """Every figure of the page, as plain data."""
    if until is None or since is None:
        last = server.rows(f"SELECT toString(max(toDate(event_time))) AS d FROM {table} "
                           f"WHERE clock_clamped = 0 AND event_time > 0")[0]["d"]
        last = datetime.date.fromisoformat(last) if last and not last.startswith("0000") else None
        until = until or last or datetime.date.today()
        since = since or until - datetime.timedelta(days=29)
    if since > until:
        sys.exit("analytics-report: --since comes after --until")
    days = [since + datetime.timedelta(days=i) for i in range((until - since).days + 1)]
    s, u = day_text(since), day_text(until)
    dated = "kind = 'event' AND clock_clamped = 0"
    within = f"{dated} AND toDate(event_time) BETWEEN '{s}' AND '{u}'"
    ev = f"FROM {table} FINAL WHERE {within}"

    def by_day(rows, key, fn=num):
        have = {r["day"]: fn(r[key]) for r in rows}
        return [have.get(day_text(d), 0.0) for d in days]

    f = {"since": s, "until": u, "days": [day_text(d) for d in days]}

    active = server.rows(f"SELECT toString(toDate(event_time)) AS day, uniqExact(user_id) AS n "
                         f"{ev} GROUP BY day")
    f["dau"] = by_day(active, "n")
    week_from = day_text(since - datetime.timedelta(days=6))
    wau = server.rows(f"""
        SELECT toString(active + arrayJoin([0, 1, 2, 3, 4, 5, 6])) AS d, uniqExact(user_id) AS n
        FROM (SELECT DISTINCT user_id, toDate(event_time) AS active FROM {table} FINAL
              WHERE {dated} AND toDate(event_time) BETWEEN '{week_from}' AND '{u}')
        GROUP BY d""")
    f["wau"] = by_day([{"day": r["d"], "n": r["n"]} for r in wau], "n")
    new = server.rows(f"SELECT toString(toDate(event_time)) AS day, uniqExact(user_id) AS n "
                      f"{ev} AND name = 'first_open' GROUP BY day")
    f["new_players"] = by_day(new, "n")

    cohorts = server.rows(f"""
        SELECT toString(cohort) AS day, count() AS players,
               countIf(has(seen, cohort + 1)) AS d1, countIf(has(seen, cohort + 7)) AS d7
        FROM (SELECT user_id, min(toDate(event_time)) AS cohort FROM {table} FINAL
              WHERE {dated} AND name = 'first_open' GROUP BY user_id)
        ANY INNER JOIN
             (SELECT user_id, groupUniqArray(toDate(event_time)) AS seen FROM {table} FINAL
              WHERE {dated} AND toDate(event_time) <= '{u}' GROUP BY user_id)
        USING user_id
        WHERE cohort BETWEEN '{s}' AND '{u}'
        GROUP BY cohort ORDER BY cohort""")
    f["retention"] = []
    for r in cohorts:
        cohort = datetime.date.fromisoformat(r["day"])
        players = num(r["players"])
        known = lambda k: (cohort + datetime.timedelta(days=k)) <= until  # noqa: E731
        f["retention"].append({
            "cohort": r["day"], "players": players,
            "d1": num(r["d1"]) / players if known(1) else None,
            "d7": num(r["d7"]) / players if known(7) else None})

    sessions = server.rows(f"""
        SELECT toString(started) AS day, count() AS sessions, countIf(finished) AS ended,
               avgIf(played, finished) AS mean_ms,
               quantileExactIf(0.5)(played, finished) AS median_ms
        FROM (SELECT session_id, min(toDate(event_time)) AS started,
                     max(name = 'session_end') AS finished, max(session_ms) AS played
              {ev} GROUP BY session_id)
        GROUP BY started""")
    f["sessions"] = by_day(sessions, "sessions")
    f["sessions_without_end"] = [a - b for a, b in zip(f["sessions"], by_day(sessions, "ended"))]
    f["sessions_per_player"] = [a / b if b else 0.0 for a, b in zip(f["sessions"], f["dau"])]
    f["session_minutes"] = [v / 60000 for v in by_day(sessions, "mean_ms")]
    f["session_median_minutes"] = [v / 60000 for v in by_day(sessions, "median_ms")]

    reach = server.rows(f"SELECT level, uniqExact(user_id) AS players {ev} AND name = 'level_start' "
                        f"AND level > 0 GROUP BY level ORDER BY level")
    stops = server.rows(f"""
        SELECT highest AS level, count() AS players
        FROM (SELECT user_id, max(level) AS highest {ev} AND name = 'level_start' AND level > 0
              GROUP BY user_id)
        GROUP BY level ORDER BY level""")
    stopped = {int(num(r["level"])): num(r["players"]) for r in stops}
    f["levels"] = [{"level": int(num(r["level"])), "players": num(r["players"]),
                    "stopped": stopped.get(int(num(r["level"])), 0.0)} for r in reach]
    results = server.rows(f"""
        SELECT level, uniqExact(event_id) AS played, uniqExactIf(event_id, result = 'win') AS won
        {ev} AND name = 'level_end' AND level > 0 GROUP BY level ORDER BY level""")
    f["win_rate"] = [{"level": int(num(r["level"])), "played": num(r["played"]),
                      "won": num(r["won"])} for r in results]

    player_days = sum(f["dau"])
    ads = server.rows(f"""
        SELECT toString(ad_format) AS format,
               uniqExactIf(event_id, name = 'ad_load_requested') AS requested,
               uniqExactIf(event_id, name = 'ad_load_filled') AS filled,
               uniqExactIf(event_id, name = 'ad_load_failed') AS failed,
               uniqExactIf(event_id, name = 'ad_shown') AS shown,
               uniqExactIf(event_id, name = 'ad_clicked') AS clicked,
               uniqExactIf(event_id, name = 'ad_rewarded') AS rewarded
        {ev} AND ad_format != '' GROUP BY format""")
    per_format = {r["format"]: r for r in ads}
    f["ads"] = {}
    for fmt in FORMATS:
        r = per_format.get(fmt, {})
        requested = num(r.get("requested"))
        f["ads"][fmt] = {k: num(r.get(k)) for k in
                         ("requested", "filled", "failed", "shown", "clicked", "rewarded")}
        f["ads"][fmt]["fill_rate"] = num(r.get("filled")) / requested if requested else None
        f["ads"][fmt]["shown_per_dau"] = num(r.get("shown")) / player_days if player_days else 0.0
    shown = server.rows(f"""
        SELECT toString(toDate(event_time)) AS day, toString(ad_format) AS format,
               uniqExact(event_id) AS n {ev} AND name = 'ad_shown' GROUP BY day, format""")
    f["ads_per_dau_by_day"] = {
        fmt: [a / b if b else 0.0 for a, b in
              zip(by_day([r for r in shown if r["format"] == fmt], "n"), f["dau"])]
        for fmt in FORMATS}

    # One row per order: a store that hands back a purchase already made sends its order again.
    bought = server.rows(f"""
        SELECT toString(bought) AS day, money AS currency, count() AS purchases,
               sum(price) AS micros
        FROM (SELECT order_id, any(toDate(event_time)) AS bought, any(price_micros) AS price,
                     any(currency) AS money
              {ev} AND name = 'iap_succeeded' AND order_id != '' GROUP BY order_id)
        GROUP BY bought, money""")
    currencies = sorted({r["currency"] for r in bought})
    f["revenue"] = {c: by_day([r for r in bought if r["currency"] == c], "micros",
                              lambda v: num(v) / 1e6) for c in currencies}
    f["purchases"] = [sum(x) for x in zip(*[by_day([r for r in bought if r["currency"] == c],
                                                   "purchases") for c in currencies])] \
        if currencies else [0.0] * len(days)
    payers = server.rows(f"""
        SELECT toString(toDate(event_time)) AS day, uniqExact(user_id) AS n
        {ev} AND name = 'iap_succeeded' GROUP BY day""")
    f["payer_share"] = [a / b if b else 0.0 for a, b in zip(by_day(payers, "n"), f["dau"])]
    f["arpdau"] = {c: [a / b if b else 0.0 for a, b in zip(f["revenue"][c], f["dau"])]
                   for c in currencies}
    tries = server.rows(f"""
        SELECT uniqExactIf(event_id, name = 'iap_started') AS started,
               uniqExactIf(event_id, name = 'iap_failed') AS failed,
               uniqExactIf(order_id, name = 'iap_succeeded' AND order_id != '') AS succeeded
        {ev}""")[0]
    f["purchase_tries"] = {k: num(v) for k, v in tries.items()}
    f["revenue_total"] = {c: sum(v) for c, v in f["revenue"].items()}

    coins = server.rows(f"""
        SELECT what, if(what = 'coins_earned', src, snk) AS way, sum(amount) AS total
        FROM (SELECT event_id, any(name) AS what, any(source) AS src, any(sink) AS snk,
                     any(coins) AS amount
              {ev} AND name IN ('coins_earned', 'coins_spent') GROUP BY event_id)
        GROUP BY what, way ORDER BY what, way""")
    f["coins_earned"] = {r["way"]: num(r["total"]) for r in coins if r["what"] == "coins_earned"}
    f["coins_spent"] = {r["way"]: num(r["total"]) for r in coins if r["what"] == "coins_spent"}

    errors = server.rows(f"SELECT toString(toDate(event_time)) AS day, uniqExact(event_id) AS n "
                         f"{ev} AND name = 'error' GROUP BY day")
    f["errors"] = by_day(errors, "n")
    f["errors_per_1000_sessions"] = [1000 * a / b if b else 0.0
                                     for a, b in zip(f["errors"], f["sessions"])]
    f["error_places"] = [{"where": r["place"], "n": num(r["n"])} for r in server.rows(
        f"SELECT error_where AS place, uniqExact(event_id) AS n {ev} AND name = 'error' "
        f"GROUP BY error_where ORDER BY n DESC LIMIT 10")]

    health = server.rows(f"""
        SELECT sum(d) AS dropped, sum(r) AS rejected, sum(l) AS lost FROM
          (SELECT user_id, max(outbox_dropped) AS d, max(outbox_rejected) AS r,
                  max(events_lost) AS l FROM {table} FINAL
           WHERE toDate(event_time) BETWEEN '{s}' AND '{u}' GROUP BY user_id)""")[0]
    f["delivery"] = {k: num(v) for k, v in health.items()}
    f["delivery"]["clock_out_of_range"] = num(server.rows(
        f"SELECT uniqExact(event_id) AS n FROM {table} WHERE kind = 'event' AND clock_clamped = 1")
        [0]["n"])
    totals = server.rows(f"SELECT uniqExact(event_id) AS events, uniqExact(session_id) AS sessions,"
                         f" uniqExact(user_id) AS players {ev}")[0]
    f["totals"] = {k: num(v) for k, v in totals.items()}
    return f


# ---- drawing -------------------------------------------------------------------------------

PALETTE = ["#3b6fd8", "#e0703a", "#3fa06a", "#9b59b6", "#c0392b", "#7f8c8d"]


def nice_step(raw):
    """The smallest of 1, 2, 2.5, 5 times a power of ten at or above raw."""
    if raw <= 0:
        return 0.25
    power = 10 ** math.floor(math.log10(raw))
    for m in (1, 2, 2.5, 5, 10):
        if m * power >= raw:
            return m * power
    return 10 * power


def bars(title, labels, series, unit="", percent=False, note=""):
    """Grouped vertical bars: one group per label, one bar per series; None draws no bar."""
    w, h, left, bottom, top = 760, 300, 56, 48, 36
    plot_w, plot_h = w - left - 16, h - bottom - top
    values = [v for _, vals in series for v in vals if v is not None]
    peak = 1.0 if percent else nice_step(max(values + [0]) / 4) * 4
    out = [f'<svg xmlns="http://www.w3.org/2000/svg" width="{w}" height="{h}" role="img" '
           f'aria-label="{html.escape(title)}">',
           f'<rect width="{w}" height="{h}" fill="#fff"/>',
           f'<text x="{left}" y="22" font-size="15" font-weight="bold">{html.escape(title)}</text>']
    if note:
        out.append(f'<text x="{w - 16}" y="22" font-size="11" text-anchor="end" '
                   f'fill="#555">{html.escape(note)}</text>')
    for i in range(5):
        y = top + plot_h - plot_h * i / 4
        v = peak * i / 4
        text = f"{v * 100:.0f}%" if percent else (f"{v:.3g}" if peak < 4 else f"{v:.0f}")
        out.append(f'<line x1="{left}" y1="{y:.1f}" x2="{w - 16}" y2="{y:.1f}" stroke="#ddd"/>')
        out.append(f'<text x="{left - 6}" y="{y + 4:.1f}" font-size="11" '
                   f'text-anchor="end">{text}{unit}</text>')
    n = max(len(labels), 1)
    group = plot_w / n
    bar = min(40.0, group * 0.8 / max(len(series), 1))
    step = max(1, math.ceil(n / 16))
    for gi, label in enumerate(labels):
        x0 = left + gi * group + (group - bar * len(series)) / 2
        for si, (name, vals) in enumerate(series):
            v = vals[gi]
            if v is None:
                continue
            bh = plot_h * min(v / peak, 1.0) if peak else 0
            shown = f"{v * 100:.1f}%" if percent else f"{v:g}"
            out.append(f'<rect x="{x0 + si * bar:.1f}" y="{top + plot_h - bh:.1f}" '
                       f'width="{max(bar - 1, 0.5):.1f}" height="{bh:.1f}" '
                       f'fill="{PALETTE[si % len(PALETTE)]}"><title>{html.escape(str(label))} '
                       f'{html.escape(name)}: {shown}</title></rect>')
        if gi % step == 0:
            out.append(f'<text x="{left + gi * group + group / 2:.1f}" y="{top + plot_h + 16}" '
                       f'font-size="11" text-anchor="middle">{html.escape(str(label))}</text>')
    lx = left
    for si, (name, _) in enumerate(series):
        out.append(f'<rect x="{lx}" y="{h - 18}" width="10" height="10" '
                   f'fill="{PALETTE[si % len(PALETTE)]}"/>')
        out.append(f'<text x="{lx + 14}" y="{h - 9}" font-size="12">{html.escape(name)}</text>')
        lx += 24 + 7 * len(name)
    out.append("</svg>")
    return "\n".join(out)


def short(days):
    return [d[5:] for d in days]  # MM-DD


def page(f, table):
    days = short(f["days"])
    ads = f["ads"]
    currencies = sorted(f["revenue"])
    charts = [
        bars("Daily and weekly active players", days,
             [("DAU", f["dau"]), ("WAU", f["wau"])]),
        bars("New players a day (first open of an install)", days,
             [("new players", f["new_players"])]),
        bars("Retention by cohort of first open", [r["cohort"][5:] for r in f["retention"]],
             [("D1", [r["d1"] for r in f["retention"]]),
              ("D7", [r["d7"] for r in f["retention"]])], percent=True,
             note="no bar: the day has not come yet"),
        bars("Sessions per player a day", days, [("sessions / DAU", f["sessions_per_player"])]),
        bars("Session length (game time)", days,
             [("mean", f["session_minutes"]), ("median", f["session_median_minutes"])],
             unit=" min"),
        bars("Sessions with no end (crashed or killed)", days,
             [("sessions without session_end", f["sessions_without_end"])]),
        bars("Players reaching each level, and where they stopped",
             [str(r["level"]) for r in f["levels"]],
             [("reached", [r["players"] for r in f["levels"]]),
              ("stopped there", [r["stopped"] for r in f["levels"]])]),
        bars("Win rate per level", [str(r["level"]) for r in f["win_rate"]],
             [("won / played", [r["won"] / r["played"] if r["played"] else 0
                                for r in f["win_rate"]])], percent=True,
             note="plays: " + ", ".join(f"{r['level']}: {int(r['played'])}"
                                        for r in f["win_rate"][:12])
                  + (" ..." if len(f["win_rate"]) > 12 else "")),
        bars("Ad impressions per DAU", days,
             [(fmt, f["ads_per_dau_by_day"][fmt]) for fmt in FORMATS]),
        bars("Fill rate by format (filled / requested)", list(FORMATS),
             [("fill rate", [ads[fmt]["fill_rate"] for fmt in FORMATS])], percent=True),
        bars("Purchases a day", days, [("purchases", f["purchases"])]),
        bars("Revenue a day", days, [(c, f["revenue"][c]) for c in currencies] or
             [("revenue", [0.0] * len(days))]),
        bars("ARPDAU", days, [(c, f["arpdau"][c]) for c in currencies] or
             [("ARPDAU", [0.0] * len(days))]),
        bars("Payer share (players who bought / DAU)", days, [("payers", f["payer_share"])],
             percent=True),
        bars("Coins earned by source and spent by sink",
             [f"earned: {k}" for k in f["coins_earned"]] + [f"spent: {k}" for k in f["coins_spent"]],
             [("coins", list(f["coins_earned"].values()) + list(f["coins_spent"].values()))]),
        bars("Errors the game caught per thousand sessions", days,
             [("errors / 1000 sessions", f["errors_per_1000_sessions"])]),
    ]
    t = f["totals"]
    revenue = ", ".join(f"{v:.2f} {c}" for c, v in f["revenue_total"].items()) or "none"
    d = f["delivery"]
    summary = [
        ("days", f"{f['since']} to {f['until']} (UTC)"),
        ("players, sessions, events", f"{int(t['players'])}, {int(t['sessions'])}, "
                                      f"{int(t['events'])}"),
        ("purchases started, failed, bought", ", ".join(
            str(int(f["purchase_tries"][k])) for k in ("started", "failed", "succeeded"))),
        ("revenue", revenue),
    ] + [(f"{fmt}: requested, filled, shown, clicked" + (", rewarded" if fmt == "rewarded" else ""),
          ", ".join(str(int(ads[fmt][k])) for k in
                    ("requested", "filled", "shown", "clicked") + (("rewarded",) if fmt == "rewarded" else ())))
         for fmt in FORMATS] + [
        ("events dropped by full outboxes, refused by the server, lost on full disks",
         f"{int(d['dropped'])}, {int(d['rejected'])}, {int(d['lost'])}"),
        ("events from devices whose clock was out of range (not in the days)",
         str(int(d["clock_out_of_range"]))),
    ] + [(f"errors at {e['where']}", str(int(e["n"]))) for e in f["error_places"]]
    rows = "\n".join(f"<tr><th>{html.escape(k)}</th><td>{html.escape(v)}</td></tr>"
                     for k, v in summary)
    made = datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%d %H:%M UTC")
    body = "\n".join(f"<figure>{c}</figure>" for c in charts)
    return f"""<!doctype html>
<html lang="en"><head><meta charset="utf-8"><title>Kelvarro analytics</title>
<style>body{{font-family:sans-serif;margin:24px;background:#f4f4f6;color:#222}}
figure{{margin:0 0 18px 0}}svg{{border:1px solid #ccc;border-radius:6px}}
table{{border-collapse:collapse;margin:0 0 18px 0;background:#fff}}
th,td{{border:1px solid #ccc;padding:4px 8px;text-align:left;font-size:13px}}</style></head>
<body><h1>Kelvarro analytics</h1><p>{html.escape(table)}, made {made}</p>
<table>{rows}</table>
{body}
</body></html>
"""


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--url", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--table", default="kelvarro.events")
    parser.add_argument("--since")
    parser.add_argument("--until")
    parser.add_argument("--json")
    args = parser.parse_args()
    if not re.fullmatch(r"[A-Za-z_][A-Za-z0-9_]*(\.[A-Za-z_][A-Za-z0-9_]*)?", args.table):
        sys.exit("analytics-report: --table must be a table's name, database.table")
    f = figures(Server(args.url, "analytics-report", readonly=True), args.table, parse_day(args.since, "--since"),
                parse_day(args.until, "--until"))
    with open(args.out, "w", encoding="utf-8") as out:
        out.write(page(f, args.table))
    if args.json:
        with open(args.json, "w", encoding="utf-8") as out:
            json.dump(f, out, indent=1)
    print(args.out)


if __name__ == "__main__":
    main()
