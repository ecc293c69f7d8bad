-- How the procedures read a date parameter. Kept apart from the schema and written to replace
-- itself: `novarel-db upgrade` runs this file again on an existing database, which changes
-- nothing else.

-- The date field's leading-integer conversion: blanks, one sign, digits; it stops at anything
-- else, and a text without leading digits counts as 0. Numbers too long for an integer are
-- out of every date's range anyway.
CREATE OR REPLACE FUNCTION dove_leading_int(t text) RETURNS integer
LANGUAGE sql IMMUTABLE AS $$
    SELECT CASE WHEN m IS NULL OR length(m[1]) > 1 THEN 0
                WHEN length(ltrim(m[2], '0')) > 9 THEN 2147483647
                ELSE (m[1] || m[2])::integer END
    FROM (SELECT regexp_match(t, '^\s*([-+]*)([0-9]+)') AS m) AS x
$$;

-- A date parameter as the program's date field reads it: month, day and year are the first
-- three tokens between runs of the separators '/', '-' and '\' (leading ones skipped, later
-- tokens ignored), each a leading integer; month 1 to 12, day 1 to 31, year 1900 to 2099. So
-- 01//05///2010, +1/2/2000 and 1/2/2000 abc are dates, as the field accepts them. The stored
-- year-first form is read too, with the same years. Empty text and 1/1/1900 mean no date (NULL). A date the field
-- refuses, or one that does not exist (2/31/2009), is an error, so the procedure writes nothing.
CREATE OR REPLACE FUNCTION dove_date(t text) RETURNS date
LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE
    parts text[];
    m integer;
    d integer;
    y integer;
    result date;
BEGIN
    IF t IS NULL OR btrim(t) = '' THEN
        RETURN NULL;
    END IF;
    -- (No question marks or braces here: the ODBC driver would read them as its own.)
    parts := regexp_match(t, '^\s*([0-9][0-9][0-9][0-9])[/\\-]([0-9]+)[/\\-]([0-9]+)([ T].*)*$');
    IF parts IS NOT NULL AND length(parts[2]) <= 2 AND length(parts[3]) <= 2 THEN
        y := parts[1]::integer;
        m := parts[2]::integer;
        d := parts[3]::integer;
    ELSE
        parts := array_remove(regexp_split_to_array(t, '[/\\-]+'), '');
        IF coalesce(array_length(parts, 1), 0) < 3 THEN
            RAISE EXCEPTION 'invalid date: "%"', t USING ERRCODE = '22007';
        END IF;
        m := dove_leading_int(parts[1]);
        d := dove_leading_int(parts[2]);
        y := dove_leading_int(parts[3]);
        IF m NOT BETWEEN 1 AND 12 OR d NOT BETWEEN 1 AND 31 THEN
            RAISE EXCEPTION 'invalid date: "%"', t USING ERRCODE = '22007';
        END IF;
    END IF;
    IF y NOT BETWEEN 1900 AND 2099 THEN
        RAISE EXCEPTION 'invalid date: "%"', t USING ERRCODE = '22007';
    END IF;
    BEGIN
        result := make_date(y, m, d);
    EXCEPTION WHEN datetime_field_overflow OR invalid_datetime_format THEN
        RAISE EXCEPTION 'invalid date: "%"', t USING ERRCODE = '22008';
    END;
    IF result = DATE '1900-01-01' THEN
        RETURN NULL;
    END IF;
    RETURN result;
END
$$;
