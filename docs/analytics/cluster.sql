-- The events table of a replicated cluster, run on every replica: the same columns as the single
-- server's table (schema.sql; the tests compare the two), in two tables.
--
-- kelvarro.events_local holds a shard's rows, kept in step between the shard's replicas through
-- ZooKeeper. Each replica's configuration names its shard and itself ({shard}, {replica} in
-- <macros>) and the cluster "kelvarro" (<remote_servers>: every shard, each with
-- <internal_replication>true</internal_replication>, so that a row is written to one replica and
-- copied by the others). scripts/analytics-cluster.sh writes those configurations.
--
-- kelvarro.events is what the front inserts into and what queries read, as on one server: a
-- Distributed table that sends each row to the shard its event id hashes to. Copies of an event
-- (a batch sent again) so land on one shard, where they merge, and FINAL counts each event once
-- across the cluster; a random sharding key would put copies on two shards, where they never
-- merge. A row sent to a shard that is down waits on the disk of the replica that took it, and
-- goes once the shard is back.
CREATE DATABASE IF NOT EXISTS kelvarro;

CREATE TABLE IF NOT EXISTS kelvarro.events_local
(
    -- Every row.
    event_id        String,              -- a random UUID made on the device for this event
    event_time      DateTime('UTC'),     -- when it happened by the device's clock, kept to 1970..2105
    event_ms        UInt64,              -- the same to the millisecond (orders a second's events)
    kind            String,              -- 'event' (event analytics), 'design' (its name only), 'session_start'
    name            String,              -- the event's name, as the game logs it
    user_id         String,              -- the user id the game set, else the device's advertising id
    session_id      String,              -- a random UUID for each run of the game
    game_version    String,
    platform        String,              -- 'linux', 'web'
    params          String,              -- parameters without a column of their own, a JSON object of strings ('' for none)

    -- The device's delivery, as counted when the row was queued (totals since the install).
    outbox_dropped  UInt64,              -- events a full outbox dropped
    outbox_rejected UInt64,              -- rows the server refused as bad input (kept on the device)
    events_lost     UInt64,              -- events that never reached the disk (a full disk until the game ended)
    clock_clamped   UInt8,               -- 1: the device's clock was outside 1970..2105, event_time is the bound

    -- Levels: level_start, level_fight, level_end, level_next.
    level           UInt32,              -- the player's level the level was played at
    result          Enum8('' = 0, 'win' = 1, 'lose' = 2),  -- level_end
    duel_ms         UInt32,              -- level_end: game time from the fight to the result

    -- Sessions: session_end (a session that crashed or was killed has none).
    session_ms      UInt32,              -- game time played in the session
    levels_played   UInt32,              -- levels that came to a result in the session

    -- Advertisements: ad_load_requested, ad_load_filled, ad_load_failed, ad_shown, ad_clicked,
    -- ad_closed, ad_rewarded.
    ad_format       Enum8('' = 0, 'interstitial' = 1, 'rewarded' = 2, 'banner' = 3),
    placement       String,              -- where in the game: FS45, double_coins, bottom, ...

    -- Purchases: iap_started, iap_succeeded, iap_failed.
    product         String,
    price_micros    UInt64,              -- the price in millionths of the currency's unit
    currency        String,              -- ISO 4217: USD
    order_id        String,              -- the store's order id (iap_succeeded)
    reason          String,              -- iap_failed: cancelled, declined, ...; ad_load_failed: the SDK's error

    -- Coins: coins_earned (source: win, double_video), coins_spent (sink: skin).
    coins           UInt32,
    balance         UInt32,              -- the coins the player has after it
    source          String,
    sink            String,
    item            String,              -- what the coins bought: the skin's name

    -- Failures the game's error boundary caught: error.
    error_where     String,              -- the callback and the component type that failed
    error_what      String,              -- the exception's message, without paths

    -- The server's own: when it took the row, which no device clock can move (the partition).
    -- MATERIALIZED rather than DEFAULT: 18.16 gives a column a JSONEachRow row leaves out its
    -- type's zero, not its DEFAULT.
    received_at     DateTime('UTC') MATERIALIZED now()
)
ENGINE = ReplicatedReplacingMergeTree('/clickhouse/kelvarro/tables/{shard}/events', '{replica}')
PARTITION BY toYYYYMM(received_at)
ORDER BY (toDate(event_time), name, user_id, event_id);

CREATE TABLE IF NOT EXISTS kelvarro.events AS kelvarro.events_local
ENGINE = Distributed(kelvarro, kelvarro, events_local, sipHash64(event_id));

-- The receive time is the shard's to set: an insert into the Distributed table refuses a
-- MATERIALIZED column, and leaves an ALIAS one out. A query still reads the shards' stored
-- value, which is what it names (the expression is never evaluated here).
ALTER TABLE kelvarro.events MODIFY COLUMN received_at DateTime('UTC') ALIAS now();
