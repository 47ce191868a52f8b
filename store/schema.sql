-- SPDX-License-Identifier: GPL-3.0-or-later
-- kx470's database schema, version 1: every log file stored once, with its records.
--
-- kx470-cli creates it in the database its CONNINFO names, the first time it connects, and
-- upgrades it from the version in kx470_schema; this file is the same schema for an
-- administrator who creates it by hand:
--   psql --single-transaction -v ON_ERROR_STOP=1 -f schema.sql "CONNINFO"
-- The tables go into the first schema of the search path (public unless CONNINFO says
-- otherwise, e.g. options=-csearch_path=kx470).

-- The schema's version: one row.
CREATE TABLE kx470_schema (
    version integer NOT NULL,
    one_row boolean PRIMARY KEY DEFAULT true CHECK (one_row)
);
INSERT INTO kx470_schema (version) VALUES (1);

-- One row per log file, by the SHA-256 of its bytes: the same file is never stored twice,
-- whatever its name. Catching up passes over a file whose name, size and modification time
-- have a row without reading it.
CREATE TABLE downloads (
    id bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
    sha256 text NOT NULL UNIQUE CHECK (sha256 ~ '^[0-9a-f]{64}$'),
    file_name text NOT NULL,            -- the file's name, without its folder
    file_size bigint NOT NULL,
    file_modified timestamptz NOT NULL,
    port text,                          -- the USB port path, where the name gives it
    plugged_in_local timestamp,         -- the logger's arrival, local time, where the name gives it
    stored_at timestamptz NOT NULL DEFAULT now(),
    records integer NOT NULL,
    first_runtime integer,              -- null for a file without records
    last_runtime integer,
    -- What one run-time count is, in seconds, where the file's settings say (else 1 s is meant).
    time_base_s numeric CHECK (time_base_s > 0),
    -- The clock anchor of the file's settings: record clock_record (from 1), whose run time is
    -- clock_runtime, was at clock_at; the clock holds for records clock_first to clock_last,
    -- where the run time rises through the anchor. Set anew when the settings change.
    clock_record integer,
    clock_runtime integer,
    clock_at timestamptz,
    clock_source text CHECK (clock_source IN ('hand', 'mtime')),
    clock_first integer,
    clock_last integer,
    settings_modified timestamptz,      -- the settings file's modification time when read
    -- The verdict of the profile's limits, when a profile was given.
    verdict text CHECK (verdict IN ('pass', 'fail')),
    CHECK ((clock_at IS NULL) = (clock_record IS NULL)
           AND (clock_at IS NULL) = (clock_runtime IS NULL)
           AND (clock_at IS NULL) = (clock_source IS NULL)
           AND (clock_at IS NULL) = (clock_first IS NULL)
           AND (clock_at IS NULL) = (clock_last IS NULL))
);
CREATE INDEX downloads_file_name ON downloads (file_name);
CREATE INDEX downloads_stored_at ON downloads (stored_at);

-- Every record of every download, each value exactly as the logger counts it: hundredths of a
-- volt, an ampere or a degree, revolutions per minute as counted. Partitioned by the month
-- (UTC) of stored_at, which is the download's: a query over a range of stored_at reads only
-- the months it covers.
CREATE TABLE records (
    download_id bigint NOT NULL,
    record integer NOT NULL,            -- from 1, in the file's order
    stored_at timestamptz NOT NULL,
    runtime integer NOT NULL,
    temperature smallint NOT NULL,
    battery smallint NOT NULL,
    ac1_volts smallint NOT NULL,
    ac1_amps smallint NOT NULL,
    ac1_rpm smallint NOT NULL,
    ac2_volts smallint NOT NULL,
    ac2_amps smallint NOT NULL,
    ac2_rpm smallint NOT NULL,
    dc1_volts smallint NOT NULL,
    dc1_amps smallint NOT NULL,
    dc2_volts smallint NOT NULL,
    dc2_amps smallint NOT NULL,
    dc3_volts smallint NOT NULL,
    dc3_amps smallint NOT NULL,
    dc4_volts smallint NOT NULL,
    dc4_amps smallint NOT NULL,
    dc5_volts smallint NOT NULL,
    dc5_amps smallint NOT NULL,
    dc6_volts smallint NOT NULL,
    dc6_amps smallint NOT NULL,
    dc7_volts smallint NOT NULL,
    dc7_amps smallint NOT NULL,
    dc8_volts smallint NOT NULL,
    dc8_amps smallint NOT NULL,
    dc9_volts smallint NOT NULL,
    dc9_amps smallint NOT NULL,
    dc10_volts smallint NOT NULL,
    dc10_amps smallint NOT NULL,
    PRIMARY KEY (download_id, record, stored_at)
) PARTITION BY RANGE (stored_at);

-- The month's partition of records that holds the instant at, created when missing (by the
-- schema's owner, so that an importer needs no right to create tables); its name is returned.
CREATE FUNCTION kx470_records_partition(at timestamptz) RETURNS text
LANGUAGE plpgsql SECURITY DEFINER SET search_path FROM CURRENT AS $$
DECLARE
    first_day date := date_trunc('month', at AT TIME ZONE 'UTC')::date;
    -- In the schema the function was made in (the search path it keeps), never a temporary one.
    name text := format('%I.%I', current_schema(), 'records_' || to_char(first_day, 'YYYY_MM'));
BEGIN
    IF to_regclass(name) IS NULL THEN
        -- One creator at a time; the others find it made.
        PERFORM pg_advisory_xact_lock(hashtext('kx470_records_partition'));
        EXECUTE format('CREATE TABLE IF NOT EXISTS %s PARTITION OF %I.records FOR VALUES FROM (%L) TO (%L)',
                       name, current_schema(), to_char(first_day, 'YYYY-MM-DD') || ' 00:00:00+00',
                       to_char((first_day + interval '1 month')::date, 'YYYY-MM-DD') || ' 00:00:00+00');
    END IF;
    RETURN name;
END
$$;

-- The records as people read them: with their file's name, port and stored_at, the values in
-- units with two decimals exactly as the file writes them (speeds in rpm), and the clock time
-- where the download has a clock anchor. Filter on stored_at to read only the months needed.
CREATE VIEW readings AS
SELECT
    r.download_id,
    d.file_name,
    d.port,
    r.stored_at,
    r.record,
    r.runtime,
    CASE WHEN r.record BETWEEN d.clock_first AND d.clock_last
         THEN d.clock_at + make_interval(secs => ((r.runtime - d.clock_runtime) * coalesce(d.time_base_s, 1))::float8)
    END AS clock_time,
    (r.temperature::numeric / 100)::numeric(7, 2) AS temperature,
    (r.battery::numeric / 100)::numeric(7, 2) AS battery,
    (r.ac1_volts::numeric / 100)::numeric(7, 2) AS ac1_volts,
    (r.ac1_amps::numeric / 100)::numeric(7, 2) AS ac1_amps,
    r.ac1_rpm,
    (r.ac2_volts::numeric / 100)::numeric(7, 2) AS ac2_volts,
    (r.ac2_amps::numeric / 100)::numeric(7, 2) AS ac2_amps,
    r.ac2_rpm,
    (r.dc1_volts::numeric / 100)::numeric(7, 2) AS dc1_volts,
    (r.dc1_amps::numeric / 100)::numeric(7, 2) AS dc1_amps,
    (r.dc2_volts::numeric / 100)::numeric(7, 2) AS dc2_volts,
    (r.dc2_amps::numeric / 100)::numeric(7, 2) AS dc2_amps,
    (r.dc3_volts::numeric / 100)::numeric(7, 2) AS dc3_volts,
    (r.dc3_amps::numeric / 100)::numeric(7, 2) AS dc3_amps,
    (r.dc4_volts::numeric / 100)::numeric(7, 2) AS dc4_volts,
    (r.dc4_amps::numeric / 100)::numeric(7, 2) AS dc4_amps,
    (r.dc5_volts::numeric / 100)::numeric(7, 2) AS dc5_volts,
    (r.dc5_amps::numeric / 100)::numeric(7, 2) AS dc5_amps,
    (r.dc6_volts::numeric / 100)::numeric(7, 2) AS dc6_volts,
    (r.dc6_amps::numeric / 100)::numeric(7, 2) AS dc6_amps,
    (r.dc7_volts::numeric / 100)::numeric(7, 2) AS dc7_volts,
    (r.dc7_amps::numeric / 100)::numeric(7, 2) AS dc7_amps,
    (r.dc8_volts::numeric / 100)::numeric(7, 2) AS dc8_volts,
    (r.dc8_amps::numeric / 100)::numeric(7, 2) AS dc8_amps,
    (r.dc9_volts::numeric / 100)::numeric(7, 2) AS dc9_volts,
    (r.dc9_amps::numeric / 100)::numeric(7, 2) AS dc9_amps,
    (r.dc10_volts::numeric / 100)::numeric(7, 2) AS dc10_volts,
    (r.dc10_amps::numeric / 100)::numeric(7, 2) AS dc10_amps
FROM records r
JOIN downloads d ON d.id = r.download_id;
