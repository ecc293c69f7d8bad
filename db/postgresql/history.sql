-- The change history and the export log on PostgreSQL: what the database records of who changed
-- what and who exported which subjects. Runs as the database's owner role after access.sql, when
-- novarel-db makes a database and when it upgrades one made before; written to replace itself, so
-- running it again changes nothing.
--
-- Both tables belong to the owner role. The program's users have no right on them at all: the
-- trigger function and the procedures below write and read them with the owner's rights, so a
-- user can neither change nor delete a row, nor add one of their own. Only the owner (an
-- administrator, who is a member of it) may prune them.

-- One row per change: an insert or a delete records the whole row (oldvalue or newvalue holds it
-- as a JSON object of texts in column order, null for no value, the key column left out), an
-- update one row per column whose value changed. Values are texts as the history shows them:
-- dates YYYY-MM-DD, numbers as PostgreSQL writes them in JSON.
CREATE TABLE IF NOT EXISTS changehistory (
    changeid   bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
    changedat  timestamp with time zone NOT NULL DEFAULT now(),
    changedby  text NOT NULL DEFAULT session_user,  -- the login, also inside the procedures
    tablename  text NOT NULL,
    rowkey     integer,
    rowlabel   text,
    action     char(1) NOT NULL CHECK (action IN ('I', 'U', 'D')),
    projectid  integer,
    persid     integer,
    field      text,
    oldvalue   text,
    newvalue   text
);
CREATE INDEX IF NOT EXISTS changehistory_projectid ON changehistory (projectid, changeid)
    WHERE projectid IS NOT NULL;
CREATE INDEX IF NOT EXISTS changehistory_persid ON changehistory (persid, changeid)
    WHERE persid IS NOT NULL;
CREATE INDEX IF NOT EXISTS changehistory_grant ON changehistory (rowkey, changeid)
    WHERE tablename = 'grants2';

CREATE TABLE IF NOT EXISTS exportlog (
    exportid      bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
    exportedat    timestamp with time zone NOT NULL DEFAULT now(),
    exportedby    text NOT NULL DEFAULT session_user,
    projectid     integer NOT NULL,
    cc            real,
    releasetitle  text NOT NULL,
    releasedate   date,
    subjects      integer NOT NULL CHECK (subjects >= 0),
    filename      text NOT NULL
);

REVOKE ALL ON changehistory, exportlog FROM PUBLIC;

-- Writes the history of one row change. The trigger's arguments: the key column, the column of
-- the row's project and of its person, and the column that names the row ('' for none).
CREATE OR REPLACE FUNCTION dove_record_change() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
    v_old jsonb;
    v_new jsonb;
    v_row jsonb;
    v_key text := TG_ARGV[0];
    v_action char(1) := left(TG_OP, 1);
    v_whole text;
    v_leftproject integer;
    v_leftpers integer;
BEGIN
    IF TG_OP <> 'INSERT' THEN
        v_old := to_jsonb(OLD);
    END IF;
    IF TG_OP <> 'DELETE' THEN
        v_new := to_jsonb(NEW);
    END IF;
    v_row := coalesce(v_new, v_old);
    IF TG_OP = 'UPDATE' THEN
        -- A row moved to another project or person is in the history of the one it left too.
        IF v_old -> TG_ARGV[1] IS DISTINCT FROM v_new -> TG_ARGV[1] THEN
            v_leftproject := (v_old ->> TG_ARGV[1])::integer;
        END IF;
        IF v_old -> TG_ARGV[2] IS DISTINCT FROM v_new -> TG_ARGV[2] THEN
            v_leftpers := (v_old ->> TG_ARGV[2])::integer;
        END IF;
        INSERT INTO changehistory (tablename, rowkey, rowlabel, action, projectid, persid, field,
                                   oldvalue, newvalue)
        SELECT TG_TABLE_NAME, (v_row ->> v_key)::integer, v_row ->> TG_ARGV[3], v_action,
               o.projectid, o.persid, c.key, v_old ->> c.key, v_new ->> c.key
        FROM jsonb_each(v_new) AS c
        CROSS JOIN (VALUES ((v_new ->> TG_ARGV[1])::integer, (v_new ->> TG_ARGV[2])::integer, true),
                           (v_leftproject, v_leftpers, false)) AS o (projectid, persid, owns)
        WHERE c.key <> v_key AND c.value IS DISTINCT FROM v_old -> c.key
          AND (o.owns OR o.projectid IS NOT NULL OR o.persid IS NOT NULL);
        RETURN NULL;
    END IF;
    -- The whole row in column order, every value as text.
    SELECT json_object_agg(a.attname, v_row ->> a.attname::text ORDER BY a.attnum)::text
    INTO v_whole
    FROM pg_catalog.pg_attribute a
    WHERE a.attrelid = TG_RELID AND a.attnum > 0 AND NOT a.attisdropped AND a.attname <> v_key;
    INSERT INTO changehistory (tablename, rowkey, rowlabel, action, projectid, persid, oldvalue,
                               newvalue)
    VALUES (TG_TABLE_NAME, (v_row ->> v_key)::integer, v_row ->> TG_ARGV[3], v_action,
            (v_row ->> TG_ARGV[1])::integer, (v_row ->> TG_ARGV[2])::integer,
            CASE WHEN TG_OP = 'DELETE' THEN v_whole END, CASE WHEN TG_OP = 'INSERT' THEN v_whole END);
    RETURN NULL;
END
$$;
REVOKE ALL ON FUNCTION dove_record_change() FROM PUBLIC;

-- Every table whose rows the program or the office's other tools change, with the trigger's
-- arguments (above): two triggers each, <table>_history and <table>_history_update. An update that
-- changes nothing (a save writes every field) does not call the function at all; *= compares the
-- rows byte for byte, so a change of letter case in a column that ignores it counts.
DO $$
DECLARE
    t record;
    args text;
BEGIN
    FOR t IN SELECT * FROM (VALUES
        ('projects',  'projectid',  'projectid', '',       'cc'),
        ('grants2',   'grantid',    '',          '',       'grantno'),
        ('approvals', 'approvalid', 'projectid', '',       'idno'),
        ('pers',      'persid',     '',          'persid', 'fullname'),
        ('pe',        'peid',       'projectid', 'persid', 'lastname'),
        ('pehistory', 'peid',       'projectid', 'persid', ''),
        ('releases',  'releaseid',  'projectid', '',       'title'),
        ('subjects',  'subjectid',  '',          '',       '')) AS v (tab, key, project, person, label)
    LOOP
        args := format('%L, %L, %L, %L', t.key, t.project, t.person, t.label);
        EXECUTE format('CREATE OR REPLACE TRIGGER %I AFTER INSERT OR DELETE ON %I '
                       'FOR EACH ROW EXECUTE FUNCTION dove_record_change(%s)', t.tab || '_history', t.tab, args);
        EXECUTE format('CREATE OR REPLACE TRIGGER %I AFTER UPDATE ON %I '
                       'FOR EACH ROW WHEN (NOT (OLD *= NEW)) EXECUTE FUNCTION dove_record_change(%s)',
                       t.tab || '_history_update', t.tab, args);
    END LOOP;
END
$$;

-- The history as the two readers give it: times as 'YYYY-MM-DD HH:MM:SS.MS' in UTC, no value as ''.
CREATE OR REPLACE VIEW dove_changes AS
SELECT h.changeid, h.projectid, h.persid, h.tablename, h.rowkey,
       to_char(h.changedat AT TIME ZONE 'UTC', 'YYYY-MM-DD HH24:MI:SS.MS') AS changedat, h.changedby,
       h.action::text AS action, coalesce(h.rowlabel, '') AS rowlabel, coalesce(h.field, '') AS field,
       coalesce(h.oldvalue, '') AS oldvalue, coalesce(h.newvalue, '') AS newvalue
FROM changehistory h;
REVOKE ALL ON dove_changes FROM PUBLIC;

-- The changes of the project, its approvals, efforts, effort history and releases, and of the
-- grant it has now, newest first.
CREATE OR REPLACE FUNCTION usploadprojecthistory(p_projectid integer)
RETURNS TABLE (changedat text, changedby text, action text, tablename text, rowkey integer,
               rowlabel text, field text, oldvalue text, newvalue text)
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
#variable_conflict use_column
BEGIN
    RETURN QUERY
    SELECT c.changedat, c.changedby, c.action, c.tablename, coalesce(c.rowkey, -1), c.rowlabel, c.field,
           c.oldvalue, c.newvalue
    FROM dove_changes c
    WHERE c.projectid = p_projectid
       OR (c.tablename = 'grants2'
           AND c.rowkey = (SELECT p.grantid FROM projects p WHERE p.projectid = p_projectid))
    ORDER BY c.changeid DESC;
END
$$;

-- The changes of the person's record, efforts and effort history, newest first.
CREATE OR REPLACE FUNCTION usploadpersonhistory(p_persid integer)
RETURNS TABLE (changedat text, changedby text, action text, tablename text, rowkey integer,
               rowlabel text, field text, oldvalue text, newvalue text)
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
#variable_conflict use_column
BEGIN
    RETURN QUERY
    SELECT c.changedat, c.changedby, c.action, c.tablename, coalesce(c.rowkey, -1), c.rowlabel, c.field,
           c.oldvalue, c.newvalue
    FROM dove_changes c
    WHERE c.persid = p_persid
    ORDER BY c.changeid DESC;
END
$$;

-- Records a subject export by the signed-in login: the release by its project, name and date as
-- the Released list shows it, the number of subjects written and the file's name.
CREATE OR REPLACE FUNCTION usplogexport(p_projectid integer, p_name text, p_date text,
                                        p_subjects integer, p_filename text)
RETURNS void
LANGUAGE sql SECURITY DEFINER SET search_path = public, pg_temp AS $$
    INSERT INTO exportlog (projectid, cc, releasetitle, releasedate, subjects, filename)
    VALUES (p_projectid, (SELECT p.cc FROM projects p WHERE p.projectid = p_projectid),
            coalesce(p_name, ''), dove_date(p_date), p_subjects, coalesce(p_filename, ''))
$$;

-- Every export, newest first; the administrators' only. A project deleted since shows its cost
-- center as it was.
CREATE OR REPLACE FUNCTION usploadexportlog()
RETURNS TABLE (exportedat text, exportedby text, projectid integer, cc real, releasetitle text,
               releasedate text, subjects integer, filename text)
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
    SELECT to_char(e.exportedat AT TIME ZONE 'UTC', 'YYYY-MM-DD HH24:MI:SS.MS'), e.exportedby,
           e.projectid, coalesce(e.cc, -1), e.releasetitle, dove_mdy(e.releasedate), e.subjects,
           e.filename
    FROM exportlog e
    ORDER BY e.exportid DESC
$$;

REVOKE ALL ON FUNCTION usploadprojecthistory(integer), usploadpersonhistory(integer),
                       usplogexport(integer, text, text, integer, text), usploadexportlog()
    FROM PUBLIC;
DO $$
DECLARE
    users text := current_database() || '_vizeruvo';
BEGIN
    EXECUTE format('GRANT EXECUTE ON FUNCTION usploadprojecthistory(integer), '
                   'usploadpersonhistory(integer), usplogexport(integer, text, text, integer, text) '
                   'TO %I', users);
    -- The export log is the administrators', who have it as members of the owner role.
    EXECUTE format('REVOKE ALL ON FUNCTION usploadexportlog() FROM %I', users);
END
$$;
