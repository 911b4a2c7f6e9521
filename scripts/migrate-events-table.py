#!/usr/bin/env python3
"""Brings the analytics table of the first form to the current one (docs/analytics/schema.sql).

    scripts/migrate-events-table.py --url URL [--database kelvarro] [--drop-old]

URL is any address of the server (the game's --analytics-url will do); only its scheme, host,
port and user are used. The first form ordered rows by event id, dated them by event_ms alone and
kept every parameter in one JSON string. The script:

1. creates the current table beside it, and a staging table of the same columns in which the
   receive time is a plain column;
2. swaps the names in one RENAME: from then on the game's inserts land in the current table, and
   the old one is DB.events_v1;
3. copies every old row into the staging table: event_time from event_ms (kept to 1970..2105 and
   flagged when it was not), the typed columns from the parameters, and for a receive time (which
   the first form never kept) the event's own time, never later than now;
4. attaches the staging table's partitions to the current table and drops the staging table.

Rows are never lost: until step 4 ends the old table holds them all, and a run that stopped half
way is taken up again by running the script once more (partitions attached twice merge, since
their rows share their whole key). --drop-old drops DB.events_v1 once its rows are all in.
"""
import argparse
import os
import re
import sys

import clickhouse_http

HERE = os.path.dirname(os.path.abspath(__file__))
SCHEMA = os.path.join(HERE, "..", "docs", "analytics", "schema.sql")
# The last second a DateTime of ClickHouse 18.16 shows right: 2105-12-31 23:59:59 UTC.
LAST_SECOND = 4291747199


class Server(clickhouse_http.Server):
    def exists(self, db, table):
        return bool(self.rows(f"SELECT 1 FROM system.tables WHERE database = '{db}' AND name = '{table}'"))

    def columns(self, db, table):
        return {r["name"] for r in self.rows(
            f"SELECT name FROM system.columns WHERE database = '{db}' AND table = '{table}'")}

    def count(self, db, table):
        return int(self.rows(f"SELECT count() AS n FROM {db}.{table}")[0]["n"])


def create_statement(db, table, staging=False):
    """The schema's CREATE TABLE for DB.table; in the staging form the receive time is plain."""
    text = re.sub(r"--[^\n]*", "", open(SCHEMA, encoding="utf-8").read())
    create = next(s for s in text.split(";") if "CREATE TABLE" in s)
    create = create.replace("kelvarro.events", f"{db}.{table}")
    if staging:
        create = create.replace("MATERIALIZED now()", "")
    return create


def copy_old_rows(server, db):
    seconds = "intDiv(event_ms, 1000)"
    param = "visitParamExtractString(params, '{}')".format
    result = param("result")
    server.run(f"""
        INSERT INTO {db}.events_migrating
          (event_id, event_time, event_ms, received_at, kind, name, user_id, session_id,
           game_version, platform, params, outbox_dropped, clock_clamped, level, result, placement)
        SELECT event_id,
               toDateTime(least({seconds}, {LAST_SECOND}), 'UTC') AS time,
               event_ms,
               least(time, now()),
               kind, name, user_id, session_id, game_version, platform, params, outbox_dropped,
               {seconds} > {LAST_SECOND},
               toUInt32OrZero({param("level")}),
               CAST(if({result} IN ('win', 'lose'), {result}, '') AS Enum8('' = 0, 'win' = 1, 'lose' = 2)),
               {param("place")}
        FROM {db}.events_v1""")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--url", required=True)
    parser.add_argument("--database", default="kelvarro")
    parser.add_argument("--drop-old", action="store_true")
    args = parser.parse_args()
    db = args.database
    if not re.fullmatch(r"[A-Za-z_][A-Za-z0-9_]*", db):
        sys.exit("migrate-events-table: --database must be a plain name")
    server = Server(args.url, "migrate-events-table")

    current = server.exists(db, "events") and "received_at" in server.columns(db, "events")
    staging = server.exists(db, "events_migrating")
    if not server.exists(db, "events"):
        server.run(f"CREATE DATABASE IF NOT EXISTS {db}")
        server.run(create_statement(db, "events"))
        print(f"{db}.events: made in the current form (there was no table)")
        return
    if current and not staging:
        old = server.exists(db, "events_v1")
        print(f"{db}.events: already in the current form" +
              (f"; {db}.events_v1 holds the rows of the first form" if old else ""))
        if old and args.drop_old:
            server.run(f"DROP TABLE {db}.events_v1")
            print(f"{db}.events_v1: dropped")
        return
    if not current:
        if "event_ms" not in server.columns(db, "events"):
            sys.exit(f"migrate-events-table: {db}.events is neither form of the game's table")
        if server.exists(db, "events_v1"):
            sys.exit(f"migrate-events-table: {db}.events_v1 is there already; move it first")
        server.run(f"DROP TABLE IF EXISTS {db}.events_new")
        server.run(create_statement(db, "events_new"))
        server.run(f"DROP TABLE IF EXISTS {db}.events_migrating")
        server.run(create_statement(db, "events_migrating", staging=True))
        server.run(f"RENAME TABLE {db}.events TO {db}.events_v1, {db}.events_new TO {db}.events")
        print(f"{db}.events: the current form takes the game's rows; the old ones are {db}.events_v1")
    else:
        # A run that stopped half way: copy again into an empty staging table.
        server.run(f"DROP TABLE {db}.events_migrating")
        server.run(create_statement(db, "events_migrating", staging=True))
        print(f"{db}.events: taking up a migration that stopped half way")

    copy_old_rows(server, db)
    old_rows, copied = server.count(db, "events_v1"), server.count(db, "events_migrating")
    if copied != old_rows:
        sys.exit(f"migrate-events-table: copied {copied} of {old_rows} rows; {db}.events_v1 is "
                 f"kept; run the script again")
    partitions = server.rows(
        f"SELECT DISTINCT partition FROM system.parts WHERE database = '{db}' AND "
        f"table = 'events_migrating' AND active ORDER BY partition")
    for p in partitions:
        server.run(f"ALTER TABLE {db}.events ATTACH PARTITION {int(p['partition'])} "
                   f"FROM {db}.events_migrating")
    server.run(f"DROP TABLE {db}.events_migrating")
    print(f"{db}.events: {old_rows} rows of the first form moved in, "
          f"in {len(partitions)} monthly partitions")
    if args.drop_old:
        server.run(f"DROP TABLE {db}.events_v1")
        print(f"{db}.events_v1: dropped")
    else:
        print(f"{db}.events_v1: kept; drop it (or run again with --drop-old) once you have looked")


if __name__ == "__main__":
    main()
