-- Rights in Dove on PostgreSQL. Runs as the database's owner role after the procedures exist.
-- Every Dove database has roles of its own, named after it: <database>_owner owns it,
-- <database>_vizeruvo holds the program's users, and <database>_access owns the one function
-- that gives a new user access (access_function.sql). Nothing spans two databases.
--
-- <database>_vizeruvo may do exactly what the program does: execute the procedures, read
-- grants2 and pers (the highest grant id and the duplicate tests) and delete from PEHistory by
-- its key. Everything else runs inside the procedures with the owner's rights.

REVOKE ALL ON ALL FUNCTIONS IN SCHEMA public FROM PUBLIC;
REVOKE ALL ON ALL TABLES IN SCHEMA public FROM PUBLIC;
REVOKE CREATE ON SCHEMA public FROM PUBLIC;
ALTER DEFAULT PRIVILEGES REVOKE EXECUTE ON FUNCTIONS FROM PUBLIC;

DO $$
DECLARE
    users text := current_database() || '_vizeruvo';
    f record;
BEGIN
    FOR f IN SELECT p.oid::regprocedure AS sig FROM pg_proc p
             WHERE p.pronamespace = 'public'::regnamespace AND p.proname LIKE 'usp%'
    LOOP
        EXECUTE format('GRANT EXECUTE ON FUNCTION %s TO %I', f.sig, users);
    END LOOP;
    EXECUTE format('GRANT USAGE ON SCHEMA public TO %I', users);
    EXECUTE format('GRANT SELECT ON grants2, pers TO %I', users);
    -- DELETE ... WHERE PEId = n reads the key column, so that one column is readable too.
    EXECUTE format('GRANT SELECT (peid), DELETE ON pehistory TO %I', users);
END
$$;
