-- The one power a Dove administrator has beyond the data: giving a new person access, as the
-- staff dialog does for a person saved as "Active - No Password". Runs as <database>_access,
-- which owns the schema dove_access (made for it beforehand) and may create roles; the
-- administrators, members of <database>_owner, may only execute the function, never change
-- it, and have no right to create or alter roles themselves.
--
-- The function creates a login of that name (the program sends user names in lower case, as
-- the staff records keep them) with the initial password and makes it a member of <database>_vizeruvo. A name that
-- is a login already keeps its password; a role that is no plain login (a superuser, a group,
-- a role with rights over roles or databases) is refused and left as it is. Both values arrive
-- as bound parameters; the name becomes an identifier only through format's %I.

CREATE FUNCTION dove_access.give_access(p_name text, p_password text) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
    v_name text := p_name;
    v_users text := current_database() || '_vizeruvo';
    v_owner text := current_database() || '_owner';
    v_role record;
BEGIN
    IF v_name IS NULL OR v_name = '' THEN
        RAISE EXCEPTION 'a login needs a name' USING ERRCODE = '22023';
    END IF;
    SELECT r.rolsuper, r.rolcanlogin, r.rolcreaterole, r.rolcreatedb, r.rolreplication,
           r.rolbypassrls
      INTO v_role FROM pg_catalog.pg_roles r WHERE r.rolname = v_name;
    IF NOT FOUND THEN
        IF p_password IS NULL OR p_password = '' THEN
            RAISE EXCEPTION 'a new login needs an initial password' USING ERRCODE = '22023';
        END IF;
        BEGIN
            EXECUTE format('CREATE ROLE %I LOGIN INHERIT NOSUPERUSER NOCREATEDB NOCREATEROLE '
                           'NOREPLICATION NOBYPASSRLS PASSWORD %L', v_name, p_password);
        EXCEPTION WHEN OTHERS THEN
            -- Raised again without the failing statement, which holds the password, as its
            -- context: the server log shows the context of every error.
            RAISE EXCEPTION USING ERRCODE = SQLSTATE, MESSAGE = SQLERRM;
        END;
    ELSIF v_role.rolsuper OR NOT v_role.rolcanlogin OR v_role.rolcreaterole OR v_role.rolcreatedb
          OR v_role.rolreplication OR v_role.rolbypassrls THEN
        RAISE EXCEPTION 'the role % exists and is not a plain login; access is not given to it',
                        quote_ident(v_name) USING ERRCODE = '42501';
    END IF;
    IF NOT pg_catalog.pg_has_role(v_name, v_users, 'MEMBER')
       AND NOT pg_catalog.pg_has_role(v_name, v_owner, 'MEMBER') THEN
        EXECUTE format('GRANT %I TO %I', v_users, v_name);
    END IF;
END
$$;

REVOKE ALL ON FUNCTION dove_access.give_access(text, text) FROM PUBLIC;

DO $$
BEGIN
    EXECUTE format('GRANT USAGE ON SCHEMA dove_access TO %I', current_database() || '_owner');
    EXECUTE format('GRANT EXECUTE ON FUNCTION dove_access.give_access(text, text) TO %I',
                   current_database() || '_owner');
END
$$;
