-- The tree's read of one status in one call. Kept apart from the other procedures and written
-- to replace itself: `novarel-db upgrade` runs this file on a database made before it existed,
-- which changes nothing else. A database without it is read one project at a time.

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
