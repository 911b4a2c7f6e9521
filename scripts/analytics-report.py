#!/usr/bin/env python3
"""One HTML page of charts (inline SVG, no scripts) from the game's analytics in ClickHouse.

    scripts/analytics-report.py --url URL --out FILE

URL is the game's --analytics-url (or any address of the server); only its scheme, host and
port are used, and only SELECT queries are sent.
"""
import argparse
import datetime
import html
import json
import math
import sys
import urllib.parse
import urllib.request

TABLE = "kelvarro.events"


def base_of(url):
    parts = urllib.parse.urlsplit(url)
    if parts.scheme not in ("http", "https") or not parts.hostname:
        sys.exit("analytics-report: --url must be an http(s) address")
    return f"{parts.scheme}://{parts.netloc.rsplit('@', 1)[-1]}/"


def query(base, sql):
    req = urllib.request.Request(base, data=(sql + " FORMAT JSON").encode(), method="POST")
    with urllib.request.urlopen(req, timeout=30) as answer:
        return json.load(answer)["data"]


def num(v):
    return float(v) if v not in (None, "") else 0.0


def nice_step(raw):
    """The smallest of 1, 2, 5 times a power of ten at or above raw (1 for nothing)."""
    if raw <= 0:
        return 0.25
    power = 10 ** math.floor(math.log10(raw))
    for m in (1, 2, 2.5, 5, 10):
        if m * power >= raw:
            return m * power
    return 10 * power


PALETTE = ["#3b6fd8", "#e0703a", "#3fa06a", "#9b59b6", "#c0392b"]


def bars(title, labels, series, unit="", percent=False):
    """Grouped vertical bars: one group per label, one bar per series."""
    w, h, left, bottom, top = 760, 300, 56, 48, 36
    plot_w, plot_h = w - left - 16, h - bottom - top
    peak = 1.0 if percent else nice_step(max([v for _, vals in series for v in vals] + [0]) / 4) * 4
    out = [f'<svg xmlns="http://www.w3.org/2000/svg" width="{w}" height="{h}" role="img" '
           f'aria-label="{html.escape(title)}">',
           f'<rect width="{w}" height="{h}" fill="#fff"/>',
           f'<text x="{left}" y="22" font-size="15" font-weight="bold">{html.escape(title)}</text>']
    for i in range(5):
        y = top + plot_h - plot_h * i / 4
        v = peak * i / 4
        text = f"{v * 100:.0f}%" if percent else (f"{v:.2g}" if peak < 4 else f"{v:.0f}")
        out.append(f'<line x1="{left}" y1="{y:.1f}" x2="{w - 16}" y2="{y:.1f}" stroke="#ddd"/>')
        out.append(f'<text x="{left - 6}" y="{y + 4:.1f}" font-size="11" text-anchor="end">{text}{unit}</text>')
    n = max(len(labels), 1)
    group = plot_w / n
    bar = min(40.0, group * 0.8 / max(len(series), 1))
    step = max(1, n // 16)
    for gi, label in enumerate(labels):
        x0 = left + gi * group + (group - bar * len(series)) / 2
        for si, (_, vals) in enumerate(series):
            v = vals[gi]
            bh = plot_h * (v / peak)
            x = x0 + si * bar
            out.append(f'<rect x="{x:.1f}" y="{top + plot_h - bh:.1f}" width="{bar - 1:.1f}" '
                       f'height="{bh:.1f}" fill="{PALETTE[si % len(PALETTE)]}"><title>'
                       f'{html.escape(str(label))}: {v:g}</title></rect>')
        if gi % step == 0:
            out.append(f'<text x="{left + gi * group + group / 2:.1f}" y="{top + plot_h + 16}" '
                       f'font-size="11" text-anchor="middle">{html.escape(str(label))}</text>')
    lx = left
    for si, (name, _) in enumerate(series):
        out.append(f'<rect x="{lx}" y="{h - 18}" width="10" height="10" fill="{PALETTE[si % len(PALETTE)]}"/>')
        out.append(f'<text x="{lx + 14}" y="{h - 9}" font-size="12">{html.escape(name)}</text>')
        lx += 24 + 8 * len(name)
    out.append("</svg>")
    return "\n".join(out)


def report(base):
    ev = f"FROM {TABLE} FINAL WHERE kind = 'event'"
    days = query(base, f"""
        SELECT toString(toDate(event_time)) AS day, uniqExact(session_id) AS sessions,
               countIf(kind = 'event' AND name = 'level_end') AS levels
        FROM {TABLE} FINAL GROUP BY day ORDER BY day""")
    levels = query(base, f"""
        SELECT toUInt32OrZero(visitParamExtractString(params, 'level')) AS level,
               countIf(visitParamExtractString(params, 'result') = 'win') AS wins, count() AS played
        {ev} AND name = 'level_end' GROUP BY level ORDER BY level LIMIT 40""")
    funnel = query(base, f"""
        SELECT countIf(name = 'level_start') AS drawing, countIf(name = 'level_fight') AS fight,
               countIf(name = 'level_end' AND visitParamExtractString(params, 'result') = 'win') AS win,
               countIf(name = 'level_next') AS next {ev}""")[0]
    ads = query(base, f"""
        SELECT uniqExact(session_id) AS sessions,
               countIf(name = 'ad_fs_requested') AS fs_requested, countIf(name = 'ad_fs_shown') AS fs_shown,
               countIf(name = 'ad_rw_clicked') AS rw_requested, countIf(name = 'ad_rw_shown') AS rw_shown,
               countIf(name = 'ad_rw_watched') AS rw_rewarded
        FROM {TABLE} FINAL""")[0]
    drops = query(base, f"""
        SELECT day, sum(dropped) AS dropped FROM
          (SELECT toString(toDate(event_time)) AS day, user_id, max(outbox_dropped) AS dropped
           FROM {TABLE} FINAL GROUP BY day, user_id)
        GROUP BY day ORDER BY day""")
    totals = query(base, f"SELECT count() AS rows, uniqExact(session_id) AS sessions, "
                         f"uniqExact(user_id) AS users FROM {TABLE} FINAL")[0]

    sessions = max(num(ads["sessions"]), 1)
    charts = [
        bars("Sessions and levels played per day", [d["day"] for d in days],
             [("sessions", [num(d["sessions"]) for d in days]),
              ("levels played", [num(d["levels"]) for d in days])]),
        bars("Win rate by level", [str(r["level"]) for r in levels],
             [("won / played", [num(r["wins"]) / max(num(r["played"]), 1) for r in levels])],
             percent=True),
        bars("Funnel: drawing, fight, win, next level", ["drawing", "fight", "win", "next"],
             [("levels", [num(funnel[k]) for k in ("drawing", "fight", "win", "next")])]),
        bars("Advertisements per session", ["interstitial", "rewarded video"],
             [("requested", [num(ads["fs_requested"]) / sessions, num(ads["rw_requested"]) / sessions]),
              ("shown", [num(ads["fs_shown"]) / sessions, num(ads["rw_shown"]) / sessions]),
              ("rewarded", [0.0, num(ads["rw_rewarded"]) / sessions])]),
        bars("Events dropped by full outboxes (per device, summed per day)", [d["day"] for d in drops],
             [("dropped", [num(d["dropped"]) for d in drops])]),
    ]
    made = datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%d %H:%M UTC")
    summary = (f"{int(num(totals['rows']))} events, {int(num(totals['sessions']))} sessions, "
               f"{int(num(totals['users']))} players; made {made}")
    body = "\n".join(f"<figure>{c}</figure>" for c in charts)
    return f"""<!doctype html>
<html lang="en"><head><meta charset="utf-8"><title>Kelvarro analytics</title>
<style>body{{font-family:sans-serif;margin:24px;background:#f4f4f6;color:#222}}
figure{{margin:0 0 18px 0}}svg{{border:1px solid #ccc;border-radius:6px}}</style></head>
<body><h1>Kelvarro analytics</h1><p>{html.escape(summary)}</p>
{body}
</body></html>
"""


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--url", required=True)
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    page = report(base_of(args.url))
    with open(args.out, "w", encoding="utf-8") as f:
        f.write(page)
    print(args.out)


if __name__ == "__main__":
    main()
