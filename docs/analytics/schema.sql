-- The table the game's analytics land in. The game POSTs rows to
--   /?query=INSERT INTO kelvarro.events FORMAT JSONEachRow
-- one JSON object a line, with exactly these columns (event_time is computed here).
-- Delivery is at least once: a batch whose answer was lost is sent again. The table is keyed by
-- the event's id, so the copies merge into one row; count with FINAL (or GROUP BY event_id) to
-- count each event once before the background merge has run.
CREATE DATABASE IF NOT EXISTS kelvarro;

CREATE TABLE IF NOT EXISTS kelvarro.events
(
    event_id       String,   -- a random UUID made on the device for this event
    event_ms       UInt64,   -- when it happened, milliseconds since 1970 (UTC)
    event_time     DateTime MATERIALIZED toDateTime(intDiv(event_ms, 1000)),
    kind           String,   -- 'event' (event analytics), 'design' (design events), 'session_start'
    name           String,   -- the event's name, as the game logs it
    params         String,   -- its parameters as a JSON object of strings, '{}' for none
    user_id        String,   -- the user id the game set, else the device's advertising id
    session_id     String,   -- a random UUID for each run of the game
    game_version   String,
    platform       String,   -- 'linux', 'web'
    outbox_dropped UInt64    -- events this device's outbox had dropped (full) when this one was queued
)
ENGINE = ReplacingMergeTree()
PARTITION BY toYYYYMM(event_time)
ORDER BY event_id;
