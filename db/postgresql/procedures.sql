-- Dove's procedures on PostgreSQL, one function each. The program calls them positionally
-- (call name(...)), binding text, integer and double precision values; rows come back
-- with lower-case column names, which the program reads regardless of letter case.
-- Every function runs with its owner's rights (SECURITY DEFINER), so members of vizeruvo need
-- EXECUTE only, as a server's ownership chaining gives.

-- ---------------------------------------------------------------- projects and grants

-- Every project of one grant status, in cost-center order.
-- This and the next run once per project when the tree fills: PL/pgSQL keeps its query's plan for
-- the session, where a SQL function (which cannot be inlined with SECURITY DEFINER) is parsed and
-- planned again on every call, more than doubling what a call costs on the server.
CREATE FUNCTION uspgetccbystatus(p_status integer)
RETURNS TABLE (projectid integer, projecttitle text, cc real, animals integer, humansubjects integer,
               piname text)
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
#variable_conflict use_column
BEGIN
    RETURN QUERY
    SELECT p.projectid, p.projecttitle, p.cc, p.animals, p.hs, p.piname
    FROM projects p WHERE p.status = p_status
    ORDER BY p.cc, p.projectid;
END
$$;

-- A project's approvals in the order the compliance form lists them (dated ones by date).
CREATE FUNCTION uspgetcertapprovalbyprojectid(p_projectid integer)
RETURNS TABLE (type integer, approvaldate text, name text)
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
#variable_conflict use_column
BEGIN
    RETURN QUERY
    SELECT a.type, dove_mdy(a.approvaldate), a.name
    FROM approvals a WHERE a.projectid = p_projectid
    ORDER BY a.approvaldate NULLS LAST, a.approvalid;
END
$$;

-- One project with its grant. A project without a grant gives GrantId -1.
CREATE FUNCTION usploadproject(p_projectid integer)
RETURNS TABLE (hs integer, animals integer, cdir real, cc real, tdir real, grantid integer,
               status integer, piname text, cyend text, cystart text, description text,
               grantno text, yrfunded text, granttitle text, projecttitle text, projectend text,
               projectstart text, source text, percentile text, priorityscore text, overlap text,
               humanassurance text, animalassurance text, tfa real, drfa real, datesub text)
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
    SELECT p.hs, p.animals, coalesce(p.cdir, -999), p.cc, coalesce(p.tdir, -999),
           coalesce(p.grantid, -1), p.status, p.piname, dove_mdy(p.cyend), dove_mdy(p.cystart),
           p.description, coalesce(g.grantno, ''), coalesce(g.yrfunded, ''),
           coalesce(g.granttitle, ''), p.projecttitle, dove_mdy(p.projectend),
           dove_mdy(p.projectstart), coalesce(g.source, ''), p.percentile, p.priorityscore,
           p.overlap, p.humanassurance, p.animalassurance, coalesce(p.tfa, -999),
           coalesce(p.drfa, -999), dove_mdy(p.datesub)
    FROM projects p LEFT JOIN grants2 g ON g.grantid = p.grantid
    WHERE p.projectid = p_projectid
$$;

CREATE FUNCTION usploadcertsbyprojectid(p_projectid integer)
RETURNS TABLE (type integer, approvaldate text, name text, idno text, review text)
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
    SELECT a.type, dove_mdy(a.approvaldate), a.name, a.idno, a.review
    FROM approvals a WHERE a.projectid = p_projectid
    ORDER BY a.approvaldate NULLS LAST, a.approvalid
$$;

-- The people on a project: principal investigators first, then by name.
CREATE FUNCTION usploadpersbyprojectid(p_projectid integer)
RETURNS TABLE (persid integer, ptime text, fullname text, pposition text, citi text, nih text,
               start text, finish text, review text)
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
    SELECT e.persid, e.ptime, s.fullname, e.pposition, dove_mdy(s.citi), dove_mdy(s.nih),
           dove_mdy(e.start), dove_mdy(e.finish), dove_mdy(s.review)
    FROM pe e JOIN pers s ON s.persid = e.persid
    WHERE e.projectid = p_projectid
    ORDER BY CASE lower(e.pposition) WHEN 'pi' THEN 0 WHEN 'co-investigator' THEN 1
                                     WHEN 'key personnel' THEN 2 ELSE 3 END,
             s.fullname, e.peid
$$;

-- The project of an approval whose protocol number matches a LIKE pattern (letter case
-- ignored); the latest approval wins.
CREATE FUNCTION uspgetprojectbycert(p_cert text)
RETURNS TABLE (cc real)
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
    SELECT p.cc FROM approvals a JOIN projects p ON p.projectid = a.projectid
    WHERE a.idno ILIKE p_cert
    ORDER BY a.approvaldate DESC NULLS LAST, a.approvalid DESC
    LIMIT 1
$$;

-- A row when a project has the cost center.
CREATE FUNCTION uspcheckcostcenter(p_cost double precision)
RETURNS TABLE (projectid integer)
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
    SELECT p.projectid FROM projects p WHERE p.cc = p_cost::real
    ORDER BY p.projectid DESC LIMIT 1
$$;

-- Cost centers are not unique in old data; the newest project of a cost center is the one
-- every look-up finds (the tree keeps it too, as it reads that one last).
CREATE FUNCTION uspgetgrantprojectbycc(p_cost double precision)
RETURNS TABLE (grantid integer, projectid integer)
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
    SELECT coalesce(p.grantid, -1), p.projectid FROM projects p WHERE p.cc = p_cost::real
    ORDER BY p.projectid DESC LIMIT 1
$$;

CREATE FUNCTION uspgetgrantnosbystatus(p_status integer)
RETURNS TABLE (grantno text)
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
    SELECT DISTINCT g.grantno FROM grants2 g WHERE g.status = p_status AND g.grantno <> ''
    ORDER BY g.grantno
$$;

CREATE FUNCTION uspgetpinames()
RETURNS TABLE (fullname text)
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
    SELECT DISTINCT p.piname FROM projects p WHERE p.piname <> '' ORDER BY p.piname
$$;

-- The newest grant of a grant number.
CREATE FUNCTION uspgetgrantdata(p_grantno text)
RETURNS TABLE (grantid integer, granttitle text, status integer, source text, yrfunded text)
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
    SELECT g.grantid, g.granttitle, g.status, g.source, g.yrfunded
    FROM grants2 g WHERE g.grantno = p_grantno
    ORDER BY g.grantid DESC LIMIT 1
$$;

-- Always a new grant (@GrantId is -1 from the program). Returns the new grant's id as
-- GrantId, so the caller need not ask for the highest id, which another writer may have
-- changed meanwhile. A real @ProjectId is tied to the new grant at once.
CREATE FUNCTION uspwritenewgrant(p_grantid integer, p_grantno text, p_yrfunded text,
                                 p_granttitle text, p_source text, p_status integer,
                                 p_projectid integer)
RETURNS TABLE (grantid integer)
LANGUAGE sql SECURITY DEFINER SET search_path = public, pg_temp AS $$
    WITH g AS (
        INSERT INTO grants2 (grantno, yrfunded, granttitle, source, status)
        VALUES (coalesce(p_grantno, ''), coalesce(p_yrfunded, ''), coalesce(p_granttitle, ''),
                coalesce(p_source, ''), coalesce(p_status, 0))
        RETURNING grants2.grantid
    ), tie AS (
        UPDATE projects SET grantid = (SELECT g.grantid FROM g)
        WHERE projects.projectid = p_projectid AND p_projectid >= 1
    )
    SELECT g.grantid FROM g
$$;

-- The project form edits its grant too: number, year, source and status go to the project's
-- grant. The form never sends a grant title, so an empty one keeps the stored title.
CREATE FUNCTION dove_update_grant(p_grantid integer, p_grantno text, p_yrfunded text,
                                  p_granttitle text, p_source text, p_status integer)
RETURNS void
LANGUAGE sql SECURITY DEFINER SET search_path = public, pg_temp AS $$
    UPDATE grants2 SET grantno = coalesce(p_grantno, ''), yrfunded = coalesce(p_yrfunded, ''),
                       source = coalesce(p_source, ''), status = p_status,
                       granttitle = coalesce(nullif(p_granttitle, ''), granttitle)
    WHERE grantid = p_grantid AND p_status BETWEEN 0 AND 5
$$;

-- A new project row; @ProjectId is ignored (the database gives the id). A grant id below 1
-- leaves the project without a grant.
CREATE FUNCTION uspwritenewproject(
    p_projectid integer, p_grantid integer, p_cost double precision, p_status integer,
    p_piname text, p_projecttitle text, p_projstart text, p_projend text,
    p_tdir double precision, p_cystart text, p_cyend text, p_cdir double precision,
    p_desc text, p_overlap text, p_hs integer, p_animals integer, p_priority text,
    p_percentile text, p_irb text, p_iacuc text, p_grantno text, p_yrfunded text,
    p_granttitle text, p_source text, p_tfa double precision, p_drfa double precision,
    p_datesub text)
RETURNS void
LANGUAGE sql SECURITY DEFINER SET search_path = public, pg_temp AS $$
    INSERT INTO projects (grantid, cc, status, piname, projecttitle, projectstart, projectend,
                          tdir, cystart, cyend, cdir, description, overlap, hs, animals,
                          priorityscore, percentile, humanassurance, animalassurance, tfa, drfa,
                          datesub)
    VALUES (CASE WHEN p_grantid >= 1 THEN p_grantid END, p_cost::real, p_status,
            coalesce(p_piname, ''), coalesce(p_projecttitle, ''), dove_date(p_projstart),
            dove_date(p_projend), dove_amount(p_tdir), dove_date(p_cystart), dove_date(p_cyend),
            dove_amount(p_cdir), coalesce(p_desc, ''), coalesce(p_overlap, ''), p_hs, p_animals,
            coalesce(p_priority, ''), coalesce(p_percentile, ''), coalesce(p_irb, ''),
            coalesce(p_iacuc, ''), dove_amount(p_tfa), dove_amount(p_drfa), dove_date(p_datesub));
    SELECT dove_update_grant(p_grantid, p_grantno, p_yrfunded, p_granttitle, p_source, p_status);
$$;

CREATE FUNCTION uspupdateproject(
    p_projectid integer, p_grantid integer, p_cost double precision, p_status integer,
    p_piname text, p_projecttitle text, p_projstart text, p_projend text,
    p_tdir double precision, p_cystart text, p_cyend text, p_cdir double precision,
    p_desc text, p_overlap text, p_hs integer, p_animals integer, p_priority text,
    p_percentile text, p_irb text, p_iacuc text, p_grantno text, p_yrfunded text,
    p_granttitle text, p_source text, p_tfa double precision, p_drfa double precision,
    p_datesub text)
RETURNS void
LANGUAGE sql SECURITY DEFINER SET search_path = public, pg_temp AS $$
    UPDATE projects SET
        grantid = CASE WHEN p_grantid >= 1 THEN p_grantid END, cc = p_cost::real,
        status = p_status, piname = coalesce(p_piname, ''),
        projecttitle = coalesce(p_projecttitle, ''), projectstart = dove_date(p_projstart),
        projectend = dove_date(p_projend), tdir = dove_amount(p_tdir),
        cystart = dove_date(p_cystart), cyend = dove_date(p_cyend), cdir = dove_amount(p_cdir),
        description = coalesce(p_desc, ''), overlap = coalesce(p_overlap, ''), hs = p_hs,
        animals = p_animals, priorityscore = coalesce(p_priority, ''),
        percentile = coalesce(p_percentile, ''), humanassurance = coalesce(p_irb, ''),
        animalassurance = coalesce(p_iacuc, ''), tfa = dove_amount(p_tfa),
        drfa = dove_amount(p_drfa), datesub = dove_date(p_datesub)
    WHERE projectid = p_projectid;
    SELECT dove_update_grant(p_grantid, p_grantno, p_yrfunded, p_granttitle, p_source, p_status);
$$;

-- The newest project of the cost center: the one just written.
CREATE FUNCTION uspgetprojectid(p_cost double precision)
RETURNS TABLE (projectid integer)
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
    SELECT p.projectid FROM projects p WHERE p.cc = p_cost::real
    ORDER BY p.projectid DESC LIMIT 1
$$;

-- Removes the project with its approvals, efforts, effort history and releases. Its grant
-- stays: other projects may share it, and grant numbers are kept for the record.
CREATE FUNCTION uspdeleteproject(p_projectid integer)
RETURNS void
LANGUAGE sql SECURITY DEFINER SET search_path = public, pg_temp AS $$
    DELETE FROM projects WHERE projectid = p_projectid
$$;

-- Rebuilds the reports table: one row per project with its grant, latest IRB and IACUC
-- approval, whether each is current today (IRB 1 year, IACUC 3 years, "Exempt" always) and
-- the number of people on it.
CREATE FUNCTION uspcreatereportstable()
RETURNS void
LANGUAGE sql SECURITY DEFINER SET search_path = public, pg_temp AS $$
    DELETE FROM reports;
    INSERT INTO reports
    SELECT p.projectid, p.cc, dove_status_text(p.status), p.piname, p.projecttitle,
           coalesce(g.grantno, ''), coalesce(g.yrfunded, ''), coalesce(g.source, ''),
           p.projectstart, p.projectend, p.tdir, p.cdir,
           irb.approvaldate,
           coalesce(irb.name = 'Exempt' OR irb.approvaldate + interval '1 year' >= current_date,
                    false),
           iacuc.approvaldate,
           coalesce(iacuc.approvaldate + interval '3 years' >= current_date, false),
           (SELECT count(*) FROM pe e WHERE e.projectid = p.projectid),
           now()
    FROM projects p
    LEFT JOIN grants2 g ON g.grantid = p.grantid
    LEFT JOIN LATERAL (SELECT a.approvaldate, a.name FROM approvals a
                       WHERE a.projectid = p.projectid AND a.type = 0
                       ORDER BY a.approvaldate DESC NULLS LAST, a.approvalid DESC LIMIT 1) irb
           ON true
    LEFT JOIN LATERAL (SELECT a.approvaldate FROM approvals a
                       WHERE a.projectid = p.projectid AND a.type = 1
                       ORDER BY a.approvaldate DESC NULLS LAST, a.approvalid DESC LIMIT 1) iacuc
           ON true;
$$;

-- ---------------------------------------------------------------- approvals

-- A project id below 1 (a cost center without a project) writes an approval of no project.
CREATE FUNCTION uspwritenewcert(p_projectid integer, p_type integer, p_assurance text,
                                p_idno text, p_approval text, p_name text, p_review text)
RETURNS void
LANGUAGE sql SECURITY DEFINER SET search_path = public, pg_temp AS $$
    INSERT INTO approvals (projectid, type, assurance, idno, approvaldate, name, review)
    VALUES (CASE WHEN p_projectid >= 1 THEN p_projectid END, p_type, coalesce(p_assurance, ''),
            coalesce(p_idno, ''), dove_date(p_approval), coalesce(p_name, ''),
            coalesce(p_review, ''))
$$;

-- Updates the approval of that type and protocol number with every value given, its project
-- included: the compliance form edits the project's approval (its first in list order), and
-- the IRB register's record dialog may move an approval to another cost center's project (a
-- project id below 1: to none). The approval is the bound project's one when it has one, else
-- one without a project, else the newest of that number. A call that finds no approval fails.
CREATE FUNCTION uspupdatecert(p_projectid integer, p_type integer, p_assurance text,
                              p_idno text, p_approval text, p_name text, p_review text)
RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
BEGIN
    UPDATE approvals SET
        projectid = CASE WHEN p_projectid >= 1 THEN p_projectid END,
        assurance = coalesce(p_assurance, ''), approvaldate = dove_date(p_approval),
        name = coalesce(p_name, ''), review = coalesce(p_review, '')
    WHERE approvalid = (
        SELECT a.approvalid FROM approvals a
        WHERE a.type = p_type AND a.idno = p_idno
        ORDER BY a.projectid IS NOT DISTINCT FROM
                     (CASE WHEN p_projectid >= 1 THEN p_projectid END) DESC,
                 a.projectid IS NULL DESC,
                 CASE WHEN a.projectid IS NOT DISTINCT FROM
                          (CASE WHEN p_projectid >= 1 THEN p_projectid END)
                      THEN a.approvaldate END NULLS LAST,
                 a.approvaldate DESC NULLS LAST, a.approvalid
        LIMIT 1);
    IF NOT FOUND THEN
        RAISE EXCEPTION 'no approval of type % with the number "%" to update', p_type, p_idno
            USING ERRCODE = 'P0002';
    END IF;
END
$$;

-- Tidies a protocol after the IRB register wrote it: removes exact repeats (same project,
-- type and approval date), keeping the first written, so saving the same approval twice
-- does not list it twice.
CREATE FUNCTION uspdeletecertpers(p_idno text)
RETURNS void
LANGUAGE sql SECURITY DEFINER SET search_path = public, pg_temp AS $$
    DELETE FROM approvals a USING approvals b
    WHERE a.idno = p_idno AND b.idno = a.idno AND b.type = a.type
      AND b.projectid IS NOT DISTINCT FROM a.projectid
      AND b.approvaldate IS NOT DISTINCT FROM a.approvaldate
      AND b.approvalid < a.approvalid
$$;

-- Deletes the project's approvals of that protocol number and date. The assurance number
-- tells an IRB row from an IACUC row; when no row has it (the project's assurance number
-- was changed since), the rows of that number and date go all the same.
CREATE FUNCTION uspdeletecert(p_projectid integer, p_assurance text, p_idno text, p_date text)
RETURNS void
LANGUAGE sql SECURITY DEFINER SET search_path = public, pg_temp AS $$
    DELETE FROM approvals a
    WHERE a.projectid = p_projectid AND a.idno = p_idno
      AND a.approvaldate IS NOT DISTINCT FROM dove_date(p_date)
      AND (lower(btrim(a.assurance)) = lower(btrim(p_assurance))
           OR NOT EXISTS (SELECT 1 FROM approvals b
                          WHERE b.projectid = p_projectid AND b.idno = p_idno
                            AND b.approvaldate IS NOT DISTINCT FROM dove_date(p_date)
                            AND lower(btrim(b.assurance)) = lower(btrim(p_assurance))))
$$;

-- The IRB register: IRB approvals on or after a date ("1/1/1900": any date) whose assurance
-- matches a LIKE pattern, newest first. An approval without a project shows cost center -1.
CREATE FUNCTION uspgetirbcc(p_approvaldate text, p_assurance text)
RETURNS TABLE (assurance text, cc real, approvaldate text, idno text, name text, review text)
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
    SELECT a.assurance, coalesce(p.cc, -1), dove_mdy(a.approvaldate), a.idno, a.name, a.review
    FROM approvals a LEFT JOIN projects p ON p.projectid = a.projectid
    WHERE a.type = 0
      AND (dove_date(p_approvaldate) IS NULL OR a.approvaldate >= dove_date(p_approvaldate))
      AND a.assurance ILIKE p_assurance
    ORDER BY a.approvaldate DESC NULLS LAST, a.idno, a.approvalid
$$;

-- ---------------------------------------------------------------- persons

-- Persons of one status; 4 gives every person.
CREATE FUNCTION usploadpers(p_status integer)
RETURNS TABLE (persid integer, lastname text, firstname text, username text, citi text,
               nih text, others text, status integer, review text)
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
    SELECT s.persid, s.lastname, s.firstname, s.username, dove_mdy(s.citi), dove_mdy(s.nih),
           s.others, s.status, dove_mdy(s.review)
    FROM pers s WHERE p_status = 4 OR s.status = p_status
    ORDER BY s.lastname, s.firstname, s.persid
$$;

CREATE FUNCTION usploadpersbyusername(p_name text)
RETURNS TABLE (persid integer, lastname text, firstname text, citi text, nih text,
               username text, others text, status integer, review text)
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
    SELECT s.persid, s.lastname, s.firstname, dove_mdy(s.citi), dove_mdy(s.nih), s.username,
           s.others, s.status, dove_mdy(s.review)
    FROM pers s WHERE s.username = p_name
$$;

-- @PersId is ignored: the database gives the id. User names are kept in lower case.
CREATE FUNCTION uspwritenewpers(p_persid integer, p_last text, p_first text, p_full text,
                                p_user text, p_citi text, p_nih text, p_status integer,
                                p_other text, p_review text)
RETURNS void
LANGUAGE sql SECURITY DEFINER SET search_path = public, pg_temp AS $$
    INSERT INTO pers (lastname, firstname, fullname, username, citi, nih, status, others, review)
    VALUES (p_last, p_first, coalesce(nullif(p_full, ''), p_last || ', ' || p_first),
            lower(p_user), dove_date(p_citi), dove_date(p_nih), p_status,
            coalesce(p_other, ''), dove_date(p_review))
$$;

CREATE FUNCTION uspupdatepers(p_persid integer, p_last text, p_first text, p_full text,
                              p_user text, p_citi text, p_nih text, p_status integer,
                              p_other text, p_review text)
RETURNS void
LANGUAGE sql SECURITY DEFINER SET search_path = public, pg_temp AS $$
    UPDATE pers SET lastname = p_last, firstname = p_first,
                    fullname = coalesce(nullif(p_full, ''), p_last || ', ' || p_first),
                    username = lower(p_user), citi = dove_date(p_citi), nih = dove_date(p_nih),
                    status = p_status, others = coalesce(p_other, ''),
                    review = dove_date(p_review)
    WHERE persid = p_persid
$$;

-- ---------------------------------------------------------------- percent effort

CREATE FUNCTION usploadpebypersid(p_persid integer)
RETURNS TABLE (peid integer, cc real, pposition text, ptime text, projectid integer,
               grantid integer, start text, finish text)
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
    SELECT e.peid, p.cc, e.pposition, e.ptime, e.projectid, coalesce(e.grantid, -1),
           dove_mdy(e.start), dove_mdy(e.finish)
    FROM pe e JOIN projects p ON p.projectid = e.projectid
    WHERE e.persid = p_persid
    ORDER BY p.cc, e.peid
$$;

-- A new effort row; @PeId (-1) is ignored, the database gives the id. A finish of
-- "1/1/1900" (the program's only value) means the effort is open-ended. Without a grant id
-- the row takes its project's grant.
CREATE FUNCTION uspwritenewpe(p_grantid integer, p_projectid integer, p_persid integer,
                              p_lastname text, p_ptime text, p_pposition text, p_start text,
                              p_finish text, p_peid integer)
RETURNS void
LANGUAGE sql SECURITY DEFINER SET search_path = public, pg_temp AS $$
    INSERT INTO pe (persid, projectid, grantid, lastname, ptime, pposition, start, finish)
    VALUES (p_persid, p_projectid,
            coalesce(CASE WHEN p_grantid >= 1 THEN p_grantid END,
                     (SELECT p.grantid FROM projects p WHERE p.projectid = p_projectid)),
            coalesce(p_lastname, ''), coalesce(p_ptime, ''), coalesce(p_pposition, ''),
            dove_date(p_start), dove_date(p_finish))
$$;

-- Changes an effort row. When its percent, position or start change, the old values go to
-- the effort history first, ending the day before the new start (today when the new start
-- is not later), so the history keeps what the person gave before.
CREATE FUNCTION uspupdatepe(p_grantid integer, p_projectid integer, p_persid integer,
                            p_lastname text, p_ptime text, p_pposition text, p_start text,
                            p_finish text, p_peid integer)
RETURNS void
LANGUAGE sql SECURITY DEFINER SET search_path = public, pg_temp AS $$
    INSERT INTO pehistory (persid, projectid, grantid, ptime, pposition, start, enddate)
    SELECT e.persid, e.projectid, e.grantid, e.ptime, e.pposition, e.start,
           CASE WHEN dove_date(p_start) > e.start THEN dove_date(p_start) - 1
                ELSE current_date END
    FROM pe e
    WHERE e.peid = p_peid
      AND (e.ptime IS DISTINCT FROM coalesce(p_ptime, '')
           OR e.pposition IS DISTINCT FROM coalesce(p_pposition, '')
           OR e.start IS DISTINCT FROM dove_date(p_start));
    UPDATE pe SET
        grantid = coalesce(CASE WHEN p_grantid >= 1 THEN p_grantid END, grantid),
        projectid = CASE WHEN p_projectid >= 1 THEN p_projectid ELSE projectid END,
        lastname = coalesce(p_lastname, ''), ptime = coalesce(p_ptime, ''),
        pposition = coalesce(p_pposition, ''), start = dove_date(p_start),
        finish = dove_date(p_finish)
    WHERE peid = p_peid;
$$;

-- Ends an effort: the row moves to the effort history, ending on its finish date or, for an
-- open-ended row, today.
CREATE FUNCTION uspdeletepe(p_peid integer)
RETURNS void
LANGUAGE sql SECURITY DEFINER SET search_path = public, pg_temp AS $$
    INSERT INTO pehistory (persid, projectid, grantid, ptime, pposition, start, enddate)
    SELECT e.persid, e.projectid, e.grantid, e.ptime, e.pposition, e.start,
           coalesce(e.finish, current_date)
    FROM pe e WHERE e.peid = p_peid;
    DELETE FROM pe WHERE peid = p_peid;
$$;

CREATE FUNCTION usploadpehistory(p_persid integer)
RETURNS TABLE (cc real, ptime text, pposition text, start text, enddate text, peid integer)
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
    SELECT p.cc, h.ptime, h.pposition, dove_mdy(h.start), dove_mdy(h.enddate), h.peid
    FROM pehistory h JOIN projects p ON p.projectid = h.projectid
    WHERE h.persid = p_persid
    ORDER BY h.enddate DESC NULLS FIRST, h.start DESC NULLS LAST, h.peid DESC
$$;

CREATE FUNCTION uspeditpehistory(p_ptime text, p_start text, p_finish text, p_peid integer)
RETURNS void
LANGUAGE sql SECURITY DEFINER SET search_path = public, pg_temp AS $$
    UPDATE pehistory SET ptime = coalesce(p_ptime, ''), start = dove_date(p_start),
                         enddate = dove_date(p_finish)
    WHERE peid = p_peid
$$;

CREATE FUNCTION usploadpebyprojectid(p_projectid integer)
RETURNS TABLE (persid integer, ptime text, pposition text)
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
    SELECT e.persid, e.ptime, e.pposition FROM pe e WHERE e.projectid = p_projectid
    ORDER BY e.start NULLS FIRST, e.peid
$$;

CREATE FUNCTION usploadpehistorybyprojectid(p_projectid integer)
RETURNS TABLE (persid integer, ptime text, pposition text)
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
    SELECT h.persid, h.ptime, h.pposition FROM pehistory h WHERE h.projectid = p_projectid
    ORDER BY h.start NULLS FIRST, h.peid
$$;

-- ---------------------------------------------------------------- subject releases

CREATE FUNCTION usploadrequests(p_projectid integer)
RETURNS TABLE (title text, requestdate text, c integer)
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
    SELECT r.title, dove_mdy(r.requestdate), r.subjects FROM releaserequests r
    WHERE r.projectid = p_projectid
    ORDER BY r.requestdate DESC, r.requestid
$$;

CREATE FUNCTION usploadreleases(p_projectid integer)
RETURNS TABLE (title text, releasedate text, c integer)
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
    SELECT r.title, dove_mdy(r.releasedate),
           (SELECT count(*)::integer FROM releasesubjects s WHERE s.releaseid = r.releaseid)
    FROM releases r WHERE r.projectid = p_projectid
    ORDER BY r.releasedate DESC, r.releaseid
$$;

CREATE FUNCTION uspgetsubjectidsreleased(p_projectid integer, p_name text, p_date text)
RETURNS TABLE (subjectid integer)
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
    SELECT s.subjectid FROM releases r JOIN releasesubjects s ON s.releaseid = r.releaseid
    WHERE r.projectid = p_projectid AND r.title = p_name AND r.releasedate = dove_date(p_date)
    ORDER BY s.subjectid
$$;

CREATE FUNCTION usploadsubjectbyid(p_subjectid integer)
RETURNS TABLE (lastname text, firstname text, parent text, birth text, address text, city text,
               state text, zip integer, phone1 text, phone1type text, phone2 text,
               phone2type text, email text, sex text, contact text)
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
    SELECT s.lastname, s.firstname, s.parent, dove_mdy(s.birth), s.address, s.city, s.state,
           s.zip, s.phone1, s.phone1type, s.phone2, s.phone2type, s.email, s.sex, s.contact
    FROM subjects s WHERE s.subjectid = p_subjectid
$$;

-- Removes the release and its subject list; the subjects themselves stay.
CREATE FUNCTION uspdeleterelease(p_projectid integer, p_name text, p_date text)
RETURNS void
LANGUAGE sql SECURITY DEFINER SET search_path = public, pg_temp AS $$
    DELETE FROM releases
    WHERE projectid = p_projectid AND title = p_name AND releasedate = dove_date(p_date)
$$;

-- ---------------------------------------------------------------- Other Support report
-- The report lists, per status, every project of that status on which the researcher has a
-- current effort row, then the projects of that status the researcher leads as PI (the
-- project's PI name equals the researcher's "Last, First", letter case ignored). Dates are
-- the project's period; CDir is the current budget year's direct costs, TDir the whole
-- period's; -999 when not known.

CREATE FUNCTION uspreportsupportloadpe(p_persid integer, p_name text, p_status integer)
RETURNS TABLE (cdir real, projectid integer, description text, finish text, ptime text,
               piname text, projecttitle text, pposition text, source text, start text,
               grantno text, yrfunded text)
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
    SELECT coalesce(p.cdir, -999), p.projectid, p.description, dove_mdy(p.projectend),
           e.ptime, p.piname, p.projecttitle, e.pposition, coalesce(g.source, ''),
           dove_mdy(p.projectstart), coalesce(g.grantno, ''), coalesce(g.yrfunded, '')
    FROM pe e JOIN projects p ON p.projectid = e.projectid
    LEFT JOIN grants2 g ON g.grantid = p.grantid
    WHERE e.persid = p_persid AND p.status = p_status
    ORDER BY p.projectstart NULLS LAST, p.cc, e.peid
$$;

-- The PI's percent is the PI's own effort row on the project when there is one.
CREATE FUNCTION uspreportsupportloadpi(p_persid integer, p_name text, p_status integer)
RETURNS TABLE (cdir real, projectid integer, description text, finish text, ptime text,
               piname text, projecttitle text, pposition text, source text, start text,
               grantno text, yrfunded text)
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
    SELECT coalesce(p.cdir, -999), p.projectid, p.description, dove_mdy(p.projectend),
           coalesce((SELECT e.ptime FROM pe e WHERE e.projectid = p.projectid
                     AND e.persid = p_persid ORDER BY e.peid LIMIT 1), ''),
           p.piname, p.projecttitle, 'PI', coalesce(g.source, ''), dove_mdy(p.projectstart),
           coalesce(g.grantno, ''), coalesce(g.yrfunded, '')
    FROM projects p LEFT JOIN grants2 g ON g.grantid = p.grantid
    WHERE p.status = p_status AND lower(btrim(p.piname)) = lower(btrim(p_name))
          AND btrim(p_name) <> ''
    ORDER BY p.projectstart NULLS LAST, p.cc, p.projectid
$$;

CREATE FUNCTION uspreportsupportloadclosedpehistory(p_persid integer, p_status integer)
RETURNS TABLE (projectid integer)
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
    SELECT DISTINCT h.projectid FROM pehistory h JOIN projects p ON p.projectid = h.projectid
    WHERE h.persid = p_persid AND p.status = p_status
    ORDER BY h.projectid
$$;

CREATE FUNCTION uspreportsupportloadclosedpe(p_persid integer, p_status integer)
RETURNS TABLE (projectid integer)
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
    SELECT DISTINCT e.projectid FROM pe e JOIN projects p ON p.projectid = e.projectid
    WHERE e.persid = p_persid AND p.status = p_status
    ORDER BY e.projectid
$$;
