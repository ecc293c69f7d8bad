-- Reads of many rows in one call: the tree's read of one status and the current efforts of many people.
-- Kept apart from the other procedures and written to replace themselves: `novarel-db upgrade`
-- runs this file on a database made before they existed, which changes nothing else. A database
-- without them is read one project, or one person, at a time.

-- Every project of the status with each of its approvals: one row per approval, in the order
-- uspgetcertapprovalbyprojectid gives them; a project without approvals is one row with
-- hasapproval 0 (type -1). Projects in the order of uspgetccbystatus. PL/pgSQL keeps the
-- query's plan for the session, as for the two procedures it stands for.
CREATE OR REPLACE FUNCTION uspgettreebystatus(p_status integer)
RETURNS TABLE (projectid integer, projecttitle text, cc real, piname text, hasapproval integer,
               type integer, approvaldate text, name text)
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
#variable_conflict use_column
BEGIN
    RETURN QUERY
    SELECT p.projectid, p.projecttitle, p.cc, p.piname,
           CASE WHEN a.approvalid IS NULL THEN 0 ELSE 1 END,
           coalesce(a.type, -1), dove_mdy(a.approvaldate), coalesce(a.name, '')
    FROM projects p LEFT JOIN approvals a ON a.projectid = p.projectid
    WHERE p.status = p_status
    ORDER BY p.cc, p.projectid, a.approvaldate NULLS LAST, a.approvalid;
END
$$;

-- The program's users may run it, as every other procedure.
REVOKE ALL ON FUNCTION uspgettreebystatus(integer) FROM PUBLIC;
DO $$
BEGIN
    EXECUTE format('GRANT EXECUTE ON FUNCTION uspgettreebystatus(integer) TO %I',
                   current_database() || '_vizeruvo');
END
$$;

-- usploadpebypersid for every person whose id is from p_from to p_to, in one call: each current
-- effort row with its person's id, a person's rows together and in the order usploadpebypersid
-- gives them.
CREATE OR REPLACE FUNCTION usploadpebypersidrange(p_from integer, p_to integer)
RETURNS TABLE (persid integer, peid integer, cc real, pposition text, ptime text, projectid integer,
               grantid integer, start text, finish text)
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
#variable_conflict use_column
BEGIN
    RETURN QUERY
    SELECT e.persid, e.peid, p.cc, e.pposition, e.ptime, e.projectid, coalesce(e.grantid, -1),
           dove_mdy(e.start), dove_mdy(e.finish)
    FROM pe e JOIN projects p ON p.projectid = e.projectid
    WHERE e.persid BETWEEN p_from AND p_to
    ORDER BY e.persid, p.cc, e.peid;
END
$$;

REVOKE ALL ON FUNCTION usploadpebypersidrange(integer, integer) FROM PUBLIC;
DO $$
BEGIN
    EXECUTE format('GRANT EXECUTE ON FUNCTION usploadpebypersidrange(integer, integer) TO %I',
                   current_database() || '_vizeruvo');
END
$$;
