-- The change history and the export log of the embedded engine: what the database records of
-- who changed what and who exported which subjects. novarel-db runs this file as one script when
-- it makes a database and when it upgrades one made before; every object is made only when it is
-- missing, so running it again changes nothing. The triggers that write the change history are
-- made from the tables' columns by novarel-db (DatabaseCreator), after this script.
--
-- Both tables are written only by the database itself (the triggers, uspLogExport) and never
-- changed afterwards: the program's users have no right on them, and the triggers below refuse
-- every update and delete, whoever sends it.

-- One row per change: an insert or a delete records the whole row (OldValue or NewValue holds
-- it as a JSON object of texts, NULL for no value, the key column left out), an update one row per
-- column whose value changed. Values are texts as the history shows them: dates YYYY-MM-DD,
-- amounts and cost centers as their 32-bit float (vx_text). ChangedAt is UTC.
-- The ids grow with every row (rows are never deleted, so no AUTOINCREMENT is needed to keep them
-- from being used again; it would cost a write of its own per change).
CREATE TABLE IF NOT EXISTS changehistory (
    ChangeId   INTEGER PRIMARY KEY,
    ChangedAt  TEXT NOT NULL,           -- 'YYYY-MM-DD HH:MM:SS.SSS', UTC
    ChangedBy  TEXT NOT NULL,           -- the login that made the change
    TableName  TEXT NOT NULL,
    RowKey     INTEGER,                 -- the changed row's id
    RowLabel   TEXT,                    -- what names the row to a person (a protocol number, a name)
    Action     TEXT NOT NULL CHECK (Action IN ('I', 'U', 'D')),
    ProjectId  INTEGER,                 -- the project the row belongs to, if any
    PersId     INTEGER,                 -- the person the row belongs to, if any
    Field      TEXT,                    -- an update's column; NULL for an insert or a delete
    OldValue   TEXT,
    NewValue   TEXT
);
CREATE INDEX IF NOT EXISTS changehistory_projectid ON changehistory (ProjectId) WHERE ProjectId IS NOT NULL;
CREATE INDEX IF NOT EXISTS changehistory_persid ON changehistory (PersId) WHERE PersId IS NOT NULL;
-- A grant belongs to no one project: a project's history finds its grant's rows by the grant's id.
CREATE INDEX IF NOT EXISTS changehistory_grant ON changehistory (RowKey) WHERE TableName = 'grants2';

CREATE TRIGGER IF NOT EXISTS changehistory_kept_update BEFORE UPDATE ON changehistory
BEGIN
    SELECT RAISE(ABORT, 'The change history is kept as written: its rows cannot be changed.');
END;
CREATE TRIGGER IF NOT EXISTS changehistory_kept_delete BEFORE DELETE ON changehistory
BEGIN
    SELECT RAISE(ABORT, 'The change history is kept as written: its rows cannot be deleted.');
END;

-- One row per subject export: who, when, which project and release, how many subjects and the
-- file's name; never the subjects' data.
CREATE TABLE IF NOT EXISTS exportlog (
    ExportId      INTEGER PRIMARY KEY,
    ExportedAt    TEXT NOT NULL,        -- 'YYYY-MM-DD HH:MM:SS.SSS', UTC
    ExportedBy    TEXT NOT NULL,
    ProjectId     INTEGER NOT NULL,
    CC            REAL,                 -- the project's cost center at the time
    ReleaseTitle  TEXT NOT NULL,
    ReleaseDate   TEXT CHECK (ReleaseDate IS date(ReleaseDate)),
    Subjects      INTEGER NOT NULL CHECK (Subjects >= 0),
    FileName      TEXT NOT NULL
);

CREATE TRIGGER IF NOT EXISTS exportlog_kept_update BEFORE UPDATE ON exportlog
BEGIN
    SELECT RAISE(ABORT, 'The export log is kept as written: its rows cannot be changed.');
END;
CREATE TRIGGER IF NOT EXISTS exportlog_kept_delete BEFORE DELETE ON exportlog
BEGIN
    SELECT RAISE(ABORT, 'The export log is kept as written: its rows cannot be deleted.');
END;
