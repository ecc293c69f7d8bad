-- The procedures of the change history and the export log (history.sql), in the format of
-- procedures.sql. novarel-db adds them with the history, to a new database and by upgrade to one
-- made before. Every program user may run them but uspLoadExportLog, which is the administrators'.
-- Times come as 'YYYY-MM-DD HH:MM:SS.SSS' in UTC; a value that is no value comes as ''.

--@procedure uspLoadProjectHistory(ProjectId)
-- The changes of the project, its approvals, efforts, effort history and releases, and of the
-- grant it has now, newest first.
SELECT ChangedAt, ChangedBy, Action, TableName, coalesce(RowKey, -1) AS RowKey,
       coalesce(RowLabel, '') AS RowLabel, coalesce(Field, '') AS Field,
       coalesce(OldValue, '') AS OldValue, coalesce(NewValue, '') AS NewValue
FROM changehistory
WHERE ProjectId = @ProjectId
   OR (TableName = 'grants2'
       AND RowKey = (SELECT GrantId FROM projects WHERE ProjectId = @ProjectId))
ORDER BY ChangeId DESC;

--@procedure uspLoadPersonHistory(PersId)
-- The changes of the person's record, efforts and effort history, newest first.
SELECT ChangedAt, ChangedBy, Action, TableName, coalesce(RowKey, -1) AS RowKey,
       coalesce(RowLabel, '') AS RowLabel, coalesce(Field, '') AS Field,
       coalesce(OldValue, '') AS OldValue, coalesce(NewValue, '') AS NewValue
FROM changehistory
WHERE PersId = @PersId
ORDER BY ChangeId DESC;

--@procedure uspLogExport(ProjectId, Name, Date, Subjects, FileName)
-- Records a subject export by the signed-in login: the release by its project, name and date as
-- the Released list shows it, the number of subjects written and the file's name.
INSERT INTO exportlog (ExportedAt, ExportedBy, ProjectId, CC, ReleaseTitle, ReleaseDate, Subjects,
                       FileName)
VALUES (strftime('%Y-%m-%d %H:%M:%f', 'now'), vx_user(), @ProjectId,
        (SELECT CC FROM projects WHERE ProjectId = @ProjectId), coalesce(@Name, ''), vx_date(@Date),
        @Subjects, coalesce(@FileName, ''));

--@procedure uspLoadExportLog()
-- Every export, newest first. A project deleted since shows its cost center as it was.
SELECT ExportedAt, ExportedBy, ProjectId, coalesce(CC, -1) AS CC, ReleaseTitle,
       vx_mdy(ReleaseDate) AS ReleaseDate, Subjects, FileName
FROM exportlog
ORDER BY ExportId DESC;
