-- Dove's procedures for the embedded engine. novarel-db stores each one as a row of
-- vx_procedure: a line "--@procedure name(param, ...)" starts a procedure and names its
-- parameters in the order the program binds them; the statements up to the next such line
-- are its body (comment lines dropped). Statements are separated by ';' and use @param;
-- the rows of the last statement that returns rows are the result. No ';' may appear inside
-- a literal. vx_date turns a date parameter into 'YYYY-MM-DD' (NULL for no date, an error
-- for an impossible one); vx_mdy gives 'MM/DD/YYYY' back, '' for no date.
-- The meanings are those of the PostgreSQL functions; the comments there say more.

-- ---------------------------------------------------------------- projects and grants

--@procedure uspGetCCbyStatus(status)
SELECT ProjectId, ProjectTitle, CC, Animals, HS AS HumanSubjects, PiName AS PIName
FROM projects WHERE Status = @status
ORDER BY CC, ProjectId;

--@procedure uspGetCertApprovalbyProjectId(ProjectId)
SELECT Type, vx_mdy(ApprovalDate) AS ApprovalDate, Name
FROM approvals WHERE ProjectId = @ProjectId
ORDER BY approvals.ApprovalDate NULLS LAST, ApprovalId;

--@procedure uspGetTreebyStatus(status)
-- The two above in one call: every project of the status with each of its approvals, one row
-- per approval in the order uspGetCertApprovalbyProjectId gives them, a project without
-- approvals as one row with HasApproval 0 (its Type -1). The tree reads it in one round trip
-- instead of one per project.
SELECT p.ProjectId, p.ProjectTitle, p.CC, p.PiName AS PIName,
       CASE WHEN a.ApprovalId IS NULL THEN 0 ELSE 1 END AS HasApproval,
       coalesce(a.Type, -1) AS Type, vx_mdy(a.ApprovalDate) AS ApprovalDate,
       coalesce(a.Name, '') AS Name
FROM projects p LEFT JOIN approvals a ON a.ProjectId = p.ProjectId
WHERE p.Status = @status
ORDER BY p.CC, p.ProjectId, a.ApprovalDate NULLS LAST, a.ApprovalId;

--@procedure uspLoadProject(projectid)
-- A project without a grant gives GrantId -1; no amount gives -999.
SELECT p.HS, p.Animals, coalesce(p.CDir, -999) AS CDIR, p.CC, coalesce(p.TDir, -999) AS TDIR,
       coalesce(p.GrantId, -1) AS GrantId, p.Status, p.PiName, vx_mdy(p.CYEnd) AS CYEnd,
       vx_mdy(p.CYStart) AS CYStart, p.Description, coalesce(g.GrantNo, '') AS GrantNo,
       coalesce(g.YrFunded, '') AS YrFunded, coalesce(g.GrantTitle, '') AS GrantTitle,
       p.ProjectTitle, vx_mdy(p.ProjectEnd) AS ProjectEnd, vx_mdy(p.ProjectStart) AS ProjectStart,
       coalesce(g.Source, '') AS Source, p.Percentile, p.PriorityScore, p.Overlap,
       p.HumanAssurance, p.AnimalAssurance, coalesce(p.TFA, -999) AS TFA,
       coalesce(p.DRFA, -999) AS DRFA, vx_mdy(p.DateSub) AS DateSub
FROM projects p LEFT JOIN grants2 g ON g.Grantid = p.GrantId
WHERE p.ProjectId = @projectid;

--@procedure uspLoadCertsbyProjectId(projectid)
SELECT Type, vx_mdy(ApprovalDate) AS ApprovalDate, Name, IdNo, Review
FROM approvals WHERE ProjectId = @projectid
ORDER BY approvals.ApprovalDate NULLS LAST, ApprovalId;

--@procedure uspLoadPersbyProjectId(projectid)
-- Principal investigators first, then by name.
SELECT e.PersId AS Persid, e.PTime AS Ptime, s.Fullname, e.PPosition AS Pposition,
       vx_mdy(s.Citi) AS Citi, vx_mdy(s.Nih) AS Nih, vx_mdy(e.Start) AS Start,
       vx_mdy(e.Finish) AS Finish, vx_mdy(s.Review) AS Review
FROM pe e JOIN pers s ON s.PersId = e.PersId
WHERE e.ProjectId = @projectid
ORDER BY CASE lower(e.PPosition) WHEN 'pi' THEN 0 WHEN 'co-investigator' THEN 1
                                 WHEN 'key personnel' THEN 2 ELSE 3 END,
         s.Fullname, e.PEId;

--@procedure uspGetProjectbyCert(Cert)
SELECT p.CC FROM approvals a JOIN projects p ON p.ProjectId = a.ProjectId
WHERE a.IdNo LIKE @Cert
ORDER BY a.ApprovalDate DESC NULLS LAST, a.ApprovalId DESC
LIMIT 1;

--@procedure uspCheckCostCenter(cost)
SELECT ProjectId FROM projects WHERE CC = @cost ORDER BY ProjectId DESC LIMIT 1;

--@procedure uspGetGrantProjectbyCC(cost)
-- The newest project of a cost center is the one every look-up finds.
SELECT coalesce(GrantId, -1) AS GrantId, ProjectId FROM projects WHERE CC = @cost
ORDER BY ProjectId DESC LIMIT 1;

--@procedure uspGetGrantNosbyStatus(status)
SELECT DISTINCT GrantNo FROM grants2 WHERE Status = @status AND GrantNo <> ''
ORDER BY GrantNo;

--@procedure uspGetPiNames()
SELECT DISTINCT PiName AS Fullname FROM projects WHERE PiName <> '' ORDER BY PiName;

--@procedure uspGetGrantData(GrantNo)
SELECT Grantid AS GrantId, GrantTitle, Status, Source, YrFunded
FROM grants2 WHERE GrantNo = @GrantNo
ORDER BY Grantid DESC LIMIT 1;

--@procedure uspWriteNewGrant(GrantId, GrantNo, YrFunded, GrantTitle, Source, Status, ProjectId)
-- Always a new grant; returns its id as GrantId so that no highest-id query is needed.
-- A real ProjectId is tied to the new grant at once.
INSERT INTO grants2 (GrantNo, YrFunded, GrantTitle, Source, Status)
VALUES (coalesce(@GrantNo, ''), coalesce(@YrFunded, ''), coalesce(@GrantTitle, ''),
        coalesce(@Source, ''), coalesce(@Status, 0));
UPDATE projects SET GrantId = last_insert_rowid() WHERE ProjectId = @ProjectId AND @ProjectId >= 1;
SELECT last_insert_rowid() AS GrantId;

--@procedure uspWriteNewProject(ProjectId, GrantId, Cost, Status, PiName, ProjectTitle, ProjStart, ProjEnd, Tdir, CYStart, CYEnd, CDir, Desc, Overlap, HS, Animals, Priority, Percentile, IRB, IACUC, GrantNo, YrFunded, GrantTitle, Source, TFA, DRFA, Datesub)
-- ProjectId is ignored: the database gives the id. The form's grant fields go to the
-- project's grant; the form never sends a grant title, so an empty one keeps the stored one.
INSERT INTO projects (GrantId, CC, Status, PiName, ProjectTitle, ProjectStart, ProjectEnd, TDir,
                      CYStart, CYEnd, CDir, Description, Overlap, HS, Animals, PriorityScore,
                      Percentile, HumanAssurance, AnimalAssurance, TFA, DRFA, DateSub)
VALUES (CASE WHEN @GrantId >= 1 THEN @GrantId END, @Cost, @Status, coalesce(@PiName, ''),
        coalesce(@ProjectTitle, ''), vx_date(@ProjStart), vx_date(@ProjEnd),
        CASE WHEN @Tdir = -999 THEN NULL ELSE @Tdir END, vx_date(@CYStart), vx_date(@CYEnd),
        CASE WHEN @CDir = -999 THEN NULL ELSE @CDir END, coalesce(@Desc, ''),
        coalesce(@Overlap, ''), @HS, @Animals, coalesce(@Priority, ''), coalesce(@Percentile, ''),
        coalesce(@IRB, ''), coalesce(@IACUC, ''),
        CASE WHEN @TFA = -999 THEN NULL ELSE @TFA END,
        CASE WHEN @DRFA = -999 THEN NULL ELSE @DRFA END, vx_date(@Datesub));
UPDATE grants2 SET GrantNo = coalesce(@GrantNo, ''), YrFunded = coalesce(@YrFunded, ''),
                   Source = coalesce(@Source, ''), Status = @Status,
                   GrantTitle = coalesce(nullif(@GrantTitle, ''), GrantTitle)
WHERE Grantid = @GrantId AND @Status BETWEEN 0 AND 5;

--@procedure uspUpdateProject(ProjectId, GrantId, Cost, Status, PiName, ProjectTitle, ProjStart, ProjEnd, Tdir, CYStart, CYEnd, CDir, Desc, Overlap, HS, Animals, Priority, Percentile, IRB, IACUC, GrantNo, YrFunded, GrantTitle, Source, TFA, DRFA, Datesub)
UPDATE projects SET
    GrantId = CASE WHEN @GrantId >= 1 THEN @GrantId END, CC = @Cost, Status = @Status,
    PiName = coalesce(@PiName, ''), ProjectTitle = coalesce(@ProjectTitle, ''),
    ProjectStart = vx_date(@ProjStart), ProjectEnd = vx_date(@ProjEnd),
    TDir = CASE WHEN @Tdir = -999 THEN NULL ELSE @Tdir END,
    CYStart = vx_date(@CYStart), CYEnd = vx_date(@CYEnd),
    CDir = CASE WHEN @CDir = -999 THEN NULL ELSE @CDir END,
    Description = coalesce(@Desc, ''), Overlap = coalesce(@Overlap, ''), HS = @HS,
    Animals = @Animals, PriorityScore = coalesce(@Priority, ''),
    Percentile = coalesce(@Percentile, ''), HumanAssurance = coalesce(@IRB, ''),
    AnimalAssurance = coalesce(@IACUC, ''), TFA = CASE WHEN @TFA = -999 THEN NULL ELSE @TFA END,
    DRFA = CASE WHEN @DRFA = -999 THEN NULL ELSE @DRFA END, DateSub = vx_date(@Datesub)
WHERE ProjectId = @ProjectId;
UPDATE grants2 SET GrantNo = coalesce(@GrantNo, ''), YrFunded = coalesce(@YrFunded, ''),
                   Source = coalesce(@Source, ''), Status = @Status,
                   GrantTitle = coalesce(nullif(@GrantTitle, ''), GrantTitle)
WHERE Grantid = @GrantId AND @Status BETWEEN 0 AND 5;

--@procedure uspGetProjectId(Cost)
-- The newest project of the cost center: the one just written.
SELECT ProjectId FROM projects WHERE CC = @Cost ORDER BY ProjectId DESC LIMIT 1;

--@procedure uspDeleteProject(ProjectId)
-- The project goes with its approvals, efforts, effort history and releases; its grant stays
-- (other projects may share it).
DELETE FROM releasesubjects WHERE ReleaseId IN (SELECT ReleaseId FROM releases WHERE ProjectId = @ProjectId);
DELETE FROM releases WHERE ProjectId = @ProjectId;
DELETE FROM releaserequests WHERE ProjectId = @ProjectId;
DELETE FROM approvals WHERE ProjectId = @ProjectId;
DELETE FROM pe WHERE ProjectId = @ProjectId;
DELETE FROM PEHistory WHERE ProjectId = @ProjectId;
DELETE FROM projects WHERE ProjectId = @ProjectId;

--@procedure uspCreateReportsTable()
-- One row per project: its grant, latest IRB and IACUC approval, whether each is current
-- today (IRB 1 year, IACUC 3 years, "Exempt" always) and the number of people on it.
DELETE FROM reports;
INSERT INTO reports
SELECT p.ProjectId, p.CC,
       CASE p.Status WHEN 0 THEN 'Active' WHEN 1 THEN 'Closed-Funded'
                     WHEN 2 THEN 'Closed-Not Funded' WHEN 3 THEN 'Pending'
                     WHEN 4 THEN 'Clinical' WHEN 5 THEN 'Completed' ELSE 'Unknown' END,
       p.PiName, p.ProjectTitle, coalesce(g.GrantNo, ''), coalesce(g.YrFunded, ''),
       coalesce(g.Source, ''), p.ProjectStart, p.ProjectEnd, p.TDir, p.CDir,
       irb.ApprovalDate,
       coalesce(irb.Name = 'Exempt' OR date(irb.ApprovalDate, '+1 year') >= date('now', 'localtime'), 0),
       iacuc.ApprovalDate,
       coalesce(date(iacuc.ApprovalDate, '+3 years') >= date('now', 'localtime'), 0),
       (SELECT count(*) FROM pe e WHERE e.ProjectId = p.ProjectId),
       datetime('now')
FROM projects p
LEFT JOIN grants2 g ON g.Grantid = p.GrantId
LEFT JOIN approvals irb ON irb.ApprovalId = (
    SELECT a.ApprovalId FROM approvals a WHERE a.ProjectId = p.ProjectId AND a.Type = 0
    ORDER BY a.ApprovalDate DESC NULLS LAST, a.ApprovalId DESC LIMIT 1)
LEFT JOIN approvals iacuc ON iacuc.ApprovalId = (
    SELECT a.ApprovalId FROM approvals a WHERE a.ProjectId = p.ProjectId AND a.Type = 1
    ORDER BY a.ApprovalDate DESC NULLS LAST, a.ApprovalId DESC LIMIT 1);

-- ---------------------------------------------------------------- approvals

--@procedure uspWriteNewCert(projectid, type, assurance, IdNo, Approval, name, review)
-- A project id below 1 writes an approval of no project.
INSERT INTO approvals (ProjectId, Type, Assurance, IdNo, ApprovalDate, Name, Review)
VALUES (CASE WHEN @projectid >= 1 THEN @projectid END, @type, coalesce(@assurance, ''),
        coalesce(@IdNo, ''), vx_date(@Approval), coalesce(@name, ''), coalesce(@review, ''));

--@procedure uspUpdateCert(projectid, type, assurance, IdNo, Approval, name, review)
-- Every value given is written, the project included (a project id below 1: none): the
-- approval is the bound project's first in list order, else one without a project, else the
-- newest of that number and type. A call that finds no approval fails.
UPDATE approvals SET
    ProjectId = CASE WHEN @projectid >= 1 THEN @projectid END,
    Assurance = coalesce(@assurance, ''), ApprovalDate = vx_date(@Approval),
    Name = coalesce(@name, ''), Review = coalesce(@review, '')
WHERE ApprovalId = (
    SELECT a.ApprovalId FROM approvals a
    WHERE a.Type = @type AND a.IdNo = @IdNo
    ORDER BY a.ProjectId IS (CASE WHEN @projectid >= 1 THEN @projectid END) DESC,
             a.ProjectId IS NULL DESC,
             CASE WHEN a.ProjectId IS (CASE WHEN @projectid >= 1 THEN @projectid END)
                  THEN a.ApprovalDate END NULLS LAST,
             a.ApprovalDate DESC NULLS LAST, a.ApprovalId
    LIMIT 1);
SELECT vx_error('No approval of type ' || @type || ' with the number "' || @IdNo || '" to update.')
WHERE changes() = 0;

--@procedure uspDeleteCertPers(IdNo)
-- Removes exact repeats of the protocol (same project, type and date), keeping the first.
DELETE FROM approvals
WHERE IdNo = @IdNo AND EXISTS (
    SELECT 1 FROM approvals b
    WHERE b.IdNo = approvals.IdNo AND b.Type = approvals.Type
      AND b.ProjectId IS approvals.ProjectId AND b.ApprovalDate IS approvals.ApprovalDate
      AND b.ApprovalId < approvals.ApprovalId);

--@procedure uspDeleteCert(projectid, assurance, IdNo, Date)
-- The assurance tells IRB from IACUC; when no row has it, the rows of that number and date
-- go all the same.
DELETE FROM approvals
WHERE ProjectId = @projectid AND IdNo = @IdNo AND ApprovalDate IS vx_date(@Date)
  AND (lower(trim(Assurance)) = lower(trim(@assurance))
       OR NOT EXISTS (SELECT 1 FROM approvals b
                      WHERE b.ProjectId = @projectid AND b.IdNo = @IdNo
                        AND b.ApprovalDate IS vx_date(@Date)
                        AND lower(trim(b.Assurance)) = lower(trim(@assurance))));

--@procedure uspGetIrbCC(ApprovalDate, Assurance)
-- IRB approvals on or after the date ("1/1/1900": any date), assurance a LIKE pattern.
SELECT a.Assurance, coalesce(p.CC, -1) AS CC, vx_mdy(a.ApprovalDate) AS ApprovalDate, a.IdNo,
       a.Name, a.Review
FROM approvals a LEFT JOIN projects p ON p.ProjectId = a.ProjectId
WHERE a.Type = 0
  AND (vx_date(@ApprovalDate) IS NULL OR a.ApprovalDate >= vx_date(@ApprovalDate))
  AND a.Assurance LIKE @Assurance
ORDER BY a.ApprovalDate DESC NULLS LAST, a.IdNo, a.ApprovalId;

-- ---------------------------------------------------------------- persons

--@procedure uspLoadPers(status)
-- 4 gives every person.
SELECT PersId, Lastname AS LastName, Firstname AS FirstName, Username AS UserName,
       vx_mdy(Citi) AS CITI, vx_mdy(Nih) AS NIH, Others, Status, vx_mdy(Review) AS Review
FROM pers WHERE @status = 4 OR Status = @status
ORDER BY Lastname, Firstname, PersId;

--@procedure uspLoadPersbyUsername(name)
SELECT PersId, Lastname, Firstname, vx_mdy(Citi) AS Citi, vx_mdy(Nih) AS Nih, Username, Others,
       Status, vx_mdy(Review) AS Review
FROM pers WHERE Username = @name;

--@procedure uspWriteNewPers(PersId, Last, First, Full, User, Citi, Nih, status, Other, Review)
-- PersId is ignored: the database gives the id. User names are kept in lower case.
INSERT INTO pers (Lastname, Firstname, Fullname, Username, Citi, Nih, Status, Others, Review)
VALUES (@Last, @First, coalesce(nullif(@Full, ''), @Last || ', ' || @First), lower(@User),
        vx_date(@Citi), vx_date(@Nih), @status, coalesce(@Other, ''), vx_date(@Review));

--@procedure uspUpdatePers(PersId, Last, First, Full, User, Citi, Nih, status, Other, Review)
UPDATE pers SET Lastname = @Last, Firstname = @First,
                Fullname = coalesce(nullif(@Full, ''), @Last || ', ' || @First),
                Username = lower(@User), Citi = vx_date(@Citi), Nih = vx_date(@Nih),
                Status = @status, Others = coalesce(@Other, ''), Review = vx_date(@Review)
WHERE PersId = @PersId;

-- ---------------------------------------------------------------- percent effort

--@procedure uspLoadPEbyPersId(PersId)
SELECT e.PEId, p.CC, e.PPosition AS pposition, e.PTime AS ptime, e.ProjectId,
       coalesce(e.GrantId, -1) AS GrantId, vx_mdy(e.Start) AS Start, vx_mdy(e.Finish) AS Finish
FROM pe e JOIN projects p ON p.ProjectId = e.ProjectId
WHERE e.PersId = @PersId
ORDER BY p.CC, e.PEId;

--@procedure uspLoadPEbyPersIdRange(FromPersId, ToPersId)
-- uspLoadPEbyPersId for every person whose id is from FromPersId to ToPersId, in one call:
-- each current effort row with its person's id, a person's rows together and in the order
-- uspLoadPEbyPersId gives them. The effort commitments read a few hundred people per call
-- instead of one.
SELECT e.PersId, e.PEId, p.CC, e.PPosition AS pposition, e.PTime AS ptime, e.ProjectId,
       coalesce(e.GrantId, -1) AS GrantId, vx_mdy(e.Start) AS Start, vx_mdy(e.Finish) AS Finish
FROM pe e JOIN projects p ON p.ProjectId = e.ProjectId
WHERE e.PersId BETWEEN @FromPersId AND @ToPersId
-- "+": one sort of all the rows; ordered by the person index instead, the engine sorts each
-- person's few rows apart, three times slower.
ORDER BY +e.PersId, p.CC, e.PEId;

--@procedure uspWriteNewPE(GrantId, ProjectId, PersId, LastName, PTime, PPosition, Start, Finish, PeId)
-- PeId (-1) is ignored. A finish of "1/1/1900" means open-ended. Without a grant id the row
-- takes its project's grant.
INSERT INTO pe (PersId, ProjectId, GrantId, LastName, PTime, PPosition, Start, Finish)
VALUES (@PersId, @ProjectId,
        coalesce(CASE WHEN @GrantId >= 1 THEN @GrantId END,
                 (SELECT GrantId FROM projects WHERE ProjectId = @ProjectId)),
        coalesce(@LastName, ''), coalesce(@PTime, ''), coalesce(@PPosition, ''),
        vx_date(@Start), vx_date(@Finish));

--@procedure uspUpdatePE(GrantId, ProjectId, PersId, LastName, PTime, PPosition, Start, Finish, PeId)
-- When percent, position or start change, the old values go to the history first, ending
-- the day before the new start (today when the new start is not later).
INSERT INTO PEHistory (PersId, ProjectId, GrantId, PTime, PPosition, Start, EndDate)
SELECT PersId, ProjectId, GrantId, PTime, PPosition, Start,
       CASE WHEN vx_date(@Start) > Start THEN date(vx_date(@Start), '-1 day')
            ELSE date('now', 'localtime') END
FROM pe
WHERE PEId = @PeId
  AND (PTime IS NOT coalesce(@PTime, '') OR PPosition IS NOT coalesce(@PPosition, '')
       OR Start IS NOT vx_date(@Start));
UPDATE pe SET
    GrantId = coalesce(CASE WHEN @GrantId >= 1 THEN @GrantId END, GrantId),
    ProjectId = CASE WHEN @ProjectId >= 1 THEN @ProjectId ELSE ProjectId END,
    LastName = coalesce(@LastName, ''), PTime = coalesce(@PTime, ''),
    PPosition = coalesce(@PPosition, ''), Start = vx_date(@Start), Finish = vx_date(@Finish)
WHERE PEId = @PeId;

--@procedure uspDeletePE(PeId)
-- Ends an effort: the row moves to the history, ending on its finish date or today.
INSERT INTO PEHistory (PersId, ProjectId, GrantId, PTime, PPosition, Start, EndDate)
SELECT PersId, ProjectId, GrantId, PTime, PPosition, Start,
       coalesce(Finish, date('now', 'localtime'))
FROM pe WHERE PEId = @PeId;
DELETE FROM pe WHERE PEId = @PeId;

--@procedure uspLoadPeHistory(PersId)
SELECT p.CC, h.PTime, h.PPosition, vx_mdy(h.Start) AS Start, vx_mdy(h.EndDate) AS EndDate,
       h.PEId AS PeId
FROM PEHistory h JOIN projects p ON p.ProjectId = h.ProjectId
WHERE h.PersId = @PersId
ORDER BY h.EndDate DESC NULLS FIRST, h.Start DESC NULLS LAST, h.PEId DESC;

--@procedure uspEditPeHistory(PTime, Start, Finish, PeID)
UPDATE PEHistory SET PTime = coalesce(@PTime, ''), Start = vx_date(@Start),
                     EndDate = vx_date(@Finish)
WHERE PEId = @PeID;

--@procedure uspLoadPebyProjectId(ProjectId)
SELECT PersId, PTime, PPosition FROM pe WHERE ProjectId = @ProjectId
ORDER BY Start NULLS FIRST, PEId;

--@procedure uspLoadPEHistorybyProjectId(ProjectId)
SELECT PersId, PTime, PPosition FROM PEHistory WHERE ProjectId = @ProjectId
ORDER BY Start NULLS FIRST, PEId;

-- ---------------------------------------------------------------- subject releases

--@procedure uspLoadRequests(ProjectId)
SELECT Title, vx_mdy(RequestDate) AS RequestDate, Subjects AS c
FROM releaserequests WHERE ProjectId = @ProjectId
ORDER BY releaserequests.RequestDate DESC, RequestId;

--@procedure uspLoadReleases(ProjectId)
SELECT r.Title, vx_mdy(r.ReleaseDate) AS ReleaseDate,
       (SELECT count(*) FROM releasesubjects s WHERE s.ReleaseId = r.ReleaseId) AS c
FROM releases r WHERE r.ProjectId = @ProjectId
ORDER BY r.ReleaseDate DESC, r.ReleaseId;

--@procedure uspGetSubjectIdsReleased(ProjectId, Name, Date)
SELECT s.SubjectId FROM releases r JOIN releasesubjects s ON s.ReleaseId = r.ReleaseId
WHERE r.ProjectId = @ProjectId AND r.Title = @Name AND r.ReleaseDate = vx_date(@Date)
ORDER BY s.SubjectId;

--@procedure uspLoadSubjectbyId(SubjectId)
SELECT LastName, FirstName, Parent, vx_mdy(Birth) AS Birth, Address, City, State, Zip, Phone1,
       Phone1Type, Phone2, Phone2Type, Email, Sex, Contact
FROM subjects WHERE SubjectId = @SubjectId;

--@procedure uspDeleteRelease(ProjectId, Name, Date)
-- The release and its subject list go; the subjects stay.
DELETE FROM releasesubjects WHERE ReleaseId IN (
    SELECT ReleaseId FROM releases
    WHERE ProjectId = @ProjectId AND Title = @Name AND ReleaseDate = vx_date(@Date));
DELETE FROM releases
WHERE ProjectId = @ProjectId AND Title = @Name AND ReleaseDate = vx_date(@Date);

-- ---------------------------------------------------------------- Other Support report
-- Per status: the projects with a current effort row of the researcher, then those the
-- researcher leads as PI (PI name equals "Last, First", letter case ignored). Dates are the
-- project's period; CDir the current budget year's direct costs, TDir the whole period's.

--@procedure uspReportSupportLoadPE(PersId, Name, Status)
SELECT coalesce(p.CDir, -999) AS CDir, p.ProjectId, p.Description,
       vx_mdy(p.ProjectEnd) AS Finish, e.PTime, p.PiName, p.ProjectTitle, e.PPosition,
       coalesce(g.Source, '') AS Source, vx_mdy(p.ProjectStart) AS Start,
       coalesce(g.GrantNo, '') AS GrantNo, coalesce(g.YrFunded, '') AS YrFunded
FROM pe e JOIN projects p ON p.ProjectId = e.ProjectId
LEFT JOIN grants2 g ON g.Grantid = p.GrantId
WHERE e.PersId = @PersId AND p.Status = @Status
ORDER BY p.ProjectStart NULLS LAST, p.CC, e.PEId;

--@procedure uspReportSupportLoadPI(PersId, Name, Status)
-- The PI's percent is the PI's own effort row on the project when there is one.
SELECT coalesce(p.CDir, -999) AS CDir, p.ProjectId, p.Description,
       vx_mdy(p.ProjectEnd) AS Finish,
       coalesce((SELECT e.PTime FROM pe e WHERE e.ProjectId = p.ProjectId AND e.PersId = @PersId
                 ORDER BY e.PEId LIMIT 1), '') AS PTime,
       p.PiName, p.ProjectTitle, 'PI' AS PPosition, coalesce(g.Source, '') AS Source,
       vx_mdy(p.ProjectStart) AS Start, coalesce(g.GrantNo, '') AS GrantNo,
       coalesce(g.YrFunded, '') AS YrFunded
FROM projects p LEFT JOIN grants2 g ON g.Grantid = p.GrantId
WHERE p.Status = @Status AND trim(p.PiName) = trim(@Name) COLLATE NOCASE AND trim(@Name) <> ''
ORDER BY p.ProjectStart NULLS LAST, p.CC, p.ProjectId;

--@procedure uspReportSupportLoadClosedPEHistory(PersId, Status)
SELECT DISTINCT h.ProjectId FROM PEHistory h JOIN projects p ON p.ProjectId = h.ProjectId
WHERE h.PersId = @PersId AND p.Status = @Status
ORDER BY h.ProjectId;

--@procedure uspReportSupportLoadClosedPE(PersId, Status)
SELECT DISTINCT e.ProjectId FROM pe e JOIN projects p ON p.ProjectId = e.ProjectId
WHERE e.PersId = @PersId AND p.Status = @Status
ORDER BY e.ProjectId;
