// The adapter's PostgreSQL target. A T-SQL text is read by the one front
// (ParseText, T-SQL's type rules of tsql_rules.h) and each statement written
// as PostgreSQL's SQL; batches, variables, IF/WHILE, transactions and native
// procedures run here as on a file. Values reach the server as bound
// parameters ($n), never in the text.
//
// Types: decimal is numeric(p,s), and an exact operator's result is cast to
// the precision and scale T-SQL gives it (a quotient cut at its scale);
// money is the domain tsql.money (numeric(19,4)); datetime is tsql.datetime
// (timestamp(3), values brought to T-SQL's 1/300 s as they are bound); text
// columns name the collation tsql.ci_as (ICU, pinyin order, case and width
// not counting, accents counting), and trailing spaces do not count: a text
// is compared, grouped and keyed without them (TextKey). char(n) and nchar(n)
// are kept as varchar(n) with their padding written out (Padded), marked so
// in the column's comment, so every text function sees the padding T-SQL
// keeps. LIKE, which PostgreSQL 15 refuses under a
// nondeterministic collation, compares the texts folded as that rule folds
// them (tsql.fold) against the pattern read as a regular expression.
#include <libpq-fe.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <poll.h>
#include <sqlite3.h>

#include "platform/ado/recordset_data.h"
#include "platform/tsql/tsql_internal.h"
#include "platform/tsql/tsql_rules.h"
#include "platform/tsql/tsql_server.h"
#include "platform/vb/error.h"

namespace ado::tsql {

using namespace detail;

namespace {

constexpr int kErrCommand = -2147217900;   // as a file's session raises a failed statement
constexpr int kMaxDecimalPrecision = 38;   // T-SQL's widest decimal
// The places a decimal cast to fewer whole digits is checked with beyond its
// own: its check's precision is then past any T-SQL type's.
constexpr int kFitPlaces = kMaxDecimalPrecision + 1;

// The adapter's own objects in the database: made with the account set,
// read by every session (see kServerLibraryVersion).
const char* const kLibrary[] = {
    "CREATE SCHEMA IF NOT EXISTS tsql",
    // Chinese_PRC_CI_AS: level 2 (accents count, case and width do not),
    // pinyin order, Latin before Han.
    "CREATE COLLATION IF NOT EXISTS tsql.ci_as (provider = icu, "
    "locale = 'zh-u-co-pinyin-ks-level2-kr-latn-hani', deterministic = false)",
    // ICU's Chinese puts pinyin's toned vowels (á) before the plain ones; the
    // rule puts accents after. Sorting goes by the letters in pinyin order
    // first, then by the accents as the root order has them.
    "CREATE COLLATION IF NOT EXISTS tsql.letters (provider = icu, "
    "locale = 'zh-u-co-pinyin-ks-level1-kr-latn-hani', deterministic = false)",
    "CREATE COLLATION IF NOT EXISTS tsql.accents (provider = icu, locale = 'und-u-ks-level2', deterministic = false)",
    "DO $$ BEGIN "
    "IF to_regtype('tsql.money') IS NULL THEN CREATE DOMAIN tsql.money AS numeric(19,4); END IF; "
    "IF to_regtype('tsql.smallmoney') IS NULL THEN CREATE DOMAIN tsql.smallmoney AS numeric(10,4); END IF; "
    "IF to_regtype('tsql.bit') IS NULL THEN CREATE DOMAIN tsql.bit AS smallint CHECK (VALUE IN (0, 1)); END IF; "
    "IF to_regtype('tsql.tinyint') IS NULL THEN "
    "CREATE DOMAIN tsql.tinyint AS smallint CHECK (VALUE BETWEEN 0 AND 255); END IF; "
    "IF to_regtype('tsql.datetime') IS NULL THEN CREATE DOMAIN tsql.datetime AS timestamp(3); END IF; "
    "IF to_regtype('tsql.smalldatetime') IS NULL THEN CREATE DOMAIN tsql.smalldatetime AS timestamp(0); END IF; "
    "END $$",
    // A text as the rule compares it, for LIKE: case and width folded.
    "CREATE OR REPLACE FUNCTION tsql.fold(t text) RETURNS text LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS "
    "$$ SELECT lower(translate(t COLLATE \"C\", "
    "'！＂＃＄％＆＇（）＊＋，－．／０１２３４５６７８９：；＜＝＞？＠ＡＢＣＤＥＦＧＨＩＪＫＬＭＮＯＰＱＲＳＴＵＶＷＸＹＺ［＼］＾＿｀"
    "ａｂｃｄｅｆｇｈｉｊｋｌｍｎｏｐｑｒｓｔｕｖｗｘｙｚ｛｜｝～　', "
    "'!\"#$%&''()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~ ') "
    "COLLATE \"und-x-icu\") $$",
    // T-SQL's LIKE pattern (%, _, [set], [^set], an escape character) as an
    // anchored regular expression; a range of a set is of the rule's order of
    // letters (Chinese by pinyin, an accented letter beside its letter),
    // written out as the characters it holds.
    "CREATE OR REPLACE FUNCTION tsql.like_regex(p text, esc text DEFAULT NULL) RETURNS text "
    "LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS $$ "
    "DECLARE r text := '^'; i int := 1; n int := length(p); c text; j int; s text; neg boolean; cls text; k int; "
    "a text; b text; "
    "BEGIN "
    "IF p IS NULL THEN RETURN NULL; END IF; "
    "WHILE i <= n LOOP c := substr(p, i, 1); "
    "IF esc IS NOT NULL AND c = esc AND i < n THEN r := r || regexp_replace(substr(p, i + 1, 1), "
    "'([.^$*+?()\\[\\]{}|\\\\])', '\\\\\\1', 'g'); i := i + 2; CONTINUE; END IF; "
    "IF c = '%' THEN r := r || '.*'; "
    "ELSIF c = '_' THEN r := r || '.'; "
    "ELSIF c = '[' THEN j := strpos(substr(p, i + 1), ']'); "
    "IF j = 0 THEN r := r || '\\['; ELSE "
    "s := substr(p, i + 1, j - 1); neg := left(s, 1) = '^'; IF neg THEN s := substr(s, 2); END IF; "
    "cls := ''; k := 1; "
    "WHILE k <= length(s) LOOP a := substr(s, k, 1); "
    "IF k + 2 <= length(s) AND substr(s, k + 1, 1) = '-' THEN b := substr(s, k + 2, 1); "
    "cls := cls || coalesce((SELECT string_agg(chr(m), '') FROM generate_series(33, 65533) AS m "
    "WHERE (m < 55296 OR m > 57343) AND chr(m) COLLATE tsql.letters >= a AND chr(m) COLLATE tsql.letters <= b), ''); "
    "k := k + 3; ELSE cls := cls || a; k := k + 1; END IF; END LOOP; "
    "cls := regexp_replace(cls, '([][\\\\^-])', '\\\\\\1', 'g'); "
    "r := r || CASE WHEN cls = '' AND neg THEN '.' WHEN cls = '' THEN '[^\\s\\S]' "
    "ELSE '[' || CASE WHEN neg THEN '^' ELSE '' END || cls || ']' END; i := i + j; END IF; "
    "ELSE r := r || regexp_replace(c, '([.^$*+?()\\[\\]{}|\\\\])', '\\\\\\1', 'g'); END IF; "
    "i := i + 1; END LOOP; RETURN r || '$'; END $$",
    // A date-time at T-SQL's datetime steps of 1/300 s.
    "CREATE OR REPLACE FUNCTION tsql.ticks(t timestamp) RETURNS timestamp(3) LANGUAGE sql IMMUTABLE STRICT "
    "PARALLEL SAFE AS $$ SELECT (date_trunc('second', t) + round(extract(microseconds FROM t)::numeric % 1000000 "
    "* 0.0003) / 300 * interval '1 second')::timestamp(3) $$",
    // The catalog views T-SQL's scripts test for objects with, over the
    // database's own schema (a session's temporary tables are not the
    // database's objects; syscolumns still describes them).
    "CREATE OR REPLACE VIEW tsql.sysobjects AS SELECT c.oid::int AS id, c.relname::varchar(128) COLLATE tsql.ci_as AS name, "
    "(CASE c.relkind WHEN 'v' THEN 'V' ELSE 'U' END)::varchar(2) AS xtype, "
    "(CASE c.relkind WHEN 'v' THEN 'V' ELSE 'U' END)::varchar(2) AS type, 1 AS uid, 0 AS parent_obj, "
    "NULL::timestamp(3) AS crdate FROM pg_class c WHERE c.relkind IN ('r', 'v', 'p') "
    "AND c.relnamespace = current_schema()::regnamespace",
    // (A wide text column is marked so in its comment: the server's texts are all wide.)
    "CREATE OR REPLACE VIEW tsql.syscolumns AS SELECT a.attrelid::int AS id, a.attname::varchar(128) COLLATE tsql.ci_as AS name, "
    "a.attnum::smallint AS colid, (CASE t.typname WHEN 'int4' THEN 56 WHEN 'int2' THEN 52 WHEN 'int8' THEN 127 "
    "WHEN 'tinyint' THEN 48 WHEN 'bit' THEN 104 WHEN 'numeric' THEN 106 WHEN 'money' THEN 60 WHEN 'smallmoney' THEN 122 "
    "WHEN 'datetime' THEN 61 WHEN 'smalldatetime' THEN 58 WHEN 'float8' THEN 62 WHEN 'float4' THEN 59 "
    "WHEN 'date' THEN 40 WHEN 'bytea' THEN 165 "
    "WHEN 'varchar' THEN CASE col_description(c.oid, a.attnum) WHEN 'nvarchar' THEN 231 WHEN 'nchar' THEN 239 "
    "WHEN 'char' THEN 175 ELSE 167 END "
    "WHEN 'bpchar' THEN CASE WHEN col_description(c.oid, a.attnum) = 'nvarchar' THEN 239 ELSE 175 END "
    "ELSE 167 END)::smallint AS xtype, "
    "(CASE WHEN t.typname IN ('varchar', 'bpchar') AND a.atttypmod > 4 THEN (a.atttypmod - 4) * "
    "(CASE WHEN col_description(c.oid, a.attnum) IN ('nvarchar', 'nchar') THEN 2 ELSE 1 END) "
    "WHEN t.typname = 'numeric' THEN CASE WHEN (a.atttypmod - 4) >> 16 <= 9 THEN 5 WHEN (a.atttypmod - 4) >> 16 <= 19 "
    "THEN 9 WHEN (a.atttypmod - 4) >> 16 <= 28 THEN 13 ELSE 17 END "
    "WHEN t.typname IN ('tinyint', 'bit') THEN 1 WHEN t.typname IN ('money', 'datetime') THEN 8 "
    "WHEN t.typname IN ('smallmoney', 'smalldatetime') THEN 4 WHEN t.typname = 'date' THEN 3 "
    "WHEN a.attlen > 0 THEN a.attlen ELSE -1 END)::smallint AS length "
    "FROM pg_attribute a JOIN pg_class c ON c.oid = a.attrelid JOIN pg_type t ON t.oid = a.atttypid "
    "WHERE a.attnum > 0 AND NOT a.attisdropped AND c.relkind IN ('r', 'v', 'p') "
    "AND (c.relnamespace = current_schema()::regnamespace OR c.relnamespace = pg_my_temp_schema())",
    "CREATE OR REPLACE FUNCTION tsql.objectproperty(id int, property text) RETURNS int LANGUAGE sql STABLE AS "
    "$$ SELECT CASE lower(property) WHEN 'isusertable' THEN (relkind IN ('r', 'p'))::int "
    "WHEN 'isview' THEN (relkind = 'v')::int WHEN 'istable' THEN (relkind IN ('r', 'p'))::int "
    "WHEN 'isprocedure' THEN 0 END FROM pg_class WHERE oid = id::oid $$",
    // REPLACE finds its text as the rule compares (case and width folded):
    // found in the folded text, replaced in the text itself.
    "CREATE OR REPLACE FUNCTION tsql.replace(t text, f text, r text) RETURNS text LANGUAGE plpgsql IMMUTABLE "
    "PARALLEL SAFE AS $$ DECLARE ft text COLLATE \"C\" := tsql.fold(t); ff text COLLATE \"C\" := tsql.fold(f); "
    "o text := ''; i int := 1; p int; "
    "BEGIN IF t IS NULL OR f IS NULL OR r IS NULL THEN RETURN NULL; END IF; IF ff = '' THEN RETURN t; END IF; "
    "LOOP p := strpos(substr(ft, i), ff); EXIT WHEN p = 0; o := o || substr(t, i, p - 1) || r; "
    "i := i + p - 1 + length(ff); END LOOP; RETURN o || substr(t, i); END $$",
    // MIN and MAX of texts under the rule, the first of equal texts kept
    // (strict: the first text is the start, a NULL passed over), as queries
    // written by earlier versions (views) name them; the writer now uses the
    // server's own MIN and MAX of padded texts.
    "CREATE OR REPLACE FUNCTION tsql.tmin_step(s text, x text) RETURNS text LANGUAGE plpgsql IMMUTABLE STRICT "
    "PARALLEL SAFE AS $$ BEGIN IF x < s THEN RETURN x; END IF; RETURN s; END $$",
    "CREATE OR REPLACE FUNCTION tsql.tmax_step(s text, x text) RETURNS text LANGUAGE plpgsql IMMUTABLE STRICT "
    "PARALLEL SAFE AS $$ BEGIN IF x > s THEN RETURN x; END IF; RETURN s; END $$",
    // Safe in a parallel query, each worker's part joined by the same step.
    "CREATE OR REPLACE AGGREGATE tsql.tmin(text) (sfunc = tsql.tmin_step, stype = text, "
    "combinefunc = tsql.tmin_step, parallel = safe)",
    "CREATE OR REPLACE AGGREGATE tsql.tmax(text) (sfunc = tsql.tmax_step, stype = text, "
    "combinefunc = tsql.tmax_step, parallel = safe)",
    // T-SQL's error (its number, its words) where a value breaks a rule the
    // writer states in SQL; typed as the value it stands in for.
    "CREATE OR REPLACE FUNCTION tsql.error(n int, m text, r anyelement) RETURNS anyelement LANGUAGE plpgsql "
    "AS $$ BEGIN RAISE EXCEPTION USING ERRCODE = 'QT001', MESSAGE = m, DETAIL = n::text; END $$",
    // x where it is within lo and hi, else T-SQL's error n (%v in its words: the value).
    "CREATE OR REPLACE FUNCTION tsql.in_range(x anyelement, lo anyelement, hi anyelement, n int, m text) "
    "RETURNS anyelement LANGUAGE sql IMMUTABLE PARALLEL SAFE AS "
    "$$ SELECT CASE WHEN x < lo OR x > hi THEN tsql.error(n, replace(m, '%v', x::text), x) ELSE x END $$",
    // A uniqueidentifier's text: 8-4-4-4-12 hexadecimal digits, in braces
    // or not (the first 36 characters read, the rest let go).
    "DO $$ BEGIN IF to_regtype('tsql.uniqueidentifier') IS NULL THEN "
    "CREATE DOMAIN tsql.uniqueidentifier AS varchar(36) COLLATE tsql.ci_as; END IF; END $$",
    "CREATE OR REPLACE FUNCTION tsql.guid_of(t text) RETURNS varchar(36) LANGUAGE sql IMMUTABLE PARALLEL SAFE AS "
    "$$ SELECT CASE WHEN t ~ '^\\{[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}\\}' "
    "THEN substr(t, 2, 36) WHEN t ~ '^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}' "
    "THEN substr(t, 1, 36) ELSE tsql.error(8169, "
    "'Conversion failed when converting from a character string to uniqueidentifier.', ''::varchar(36)) END $$",
    "CREATE OR REPLACE FUNCTION tsql.blank_as(t text, d text) RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE AS "
    "$$ SELECT CASE WHEN btrim(t) = '' THEN d ELSE t END $$",
    // A text as money: a number, or T-SQL's error for money.
    "CREATE OR REPLACE FUNCTION tsql.money_of(t text) RETURNS numeric LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS "
    "$$ BEGIN RETURN t::numeric; EXCEPTION WHEN invalid_text_representation THEN RETURN tsql.error(235, "
    "'Cannot convert a char value to money. The char value has incorrect syntax.', NULL::numeric); END $$",
    // A text as a bit: true, false or a number (not 0: 1).
    "CREATE OR REPLACE FUNCTION tsql.bit_of(t text) RETURNS smallint LANGUAGE sql IMMUTABLE PARALLEL SAFE AS "
    "$$ SELECT CASE WHEN upper(btrim(t)) = 'TRUE' THEN 1 WHEN upper(btrim(t)) = 'FALSE' THEN 0 "
    "WHEN btrim(t) ~ '^[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][+-]?[0-9]+)?$' "
    "THEN (btrim(t)::double precision <> 0)::int::smallint "
    "ELSE tsql.error(245, 'Conversion failed when converting the varchar value ''' || t || ''' to data type bit.', "
    "0::smallint) END $$",
    // The level of a recursive WITH's next rows, failing past the most it may go.
    "CREATE OR REPLACE FUNCTION tsql.recursion(level int, most int) RETURNS int LANGUAGE plpgsql AS $$ BEGIN "
    "IF most > 0 AND level + 1 > most THEN RAISE EXCEPTION USING MESSAGE = "
    "'The statement terminated. The maximum recursion ' || most || ' has been exhausted before statement completion.'; "
    "END IF; RETURN level + 1; END $$",
    // An integer past tinyint's or smallint's range: T-SQL names the value
    // (a float's with six places).
    "CREATE OR REPLACE FUNCTION tsql.narrow(v bigint, type text) RETURNS int LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE "
    "AS $$ BEGIN IF v IS NULL OR (type = 'tinyint' AND v BETWEEN 0 AND 255) OR (type = 'smallint' AND v BETWEEN -32768 "
    "AND 32767) THEN RETURN v; END IF; RAISE EXCEPTION USING MESSAGE = 'Arithmetic overflow error for data type ' || "
    "type || ', value = ' || v || '.'; END $$",
    "CREATE OR REPLACE FUNCTION tsql.narrow(v double precision, type text) RETURNS int LANGUAGE plpgsql IMMUTABLE "
    "PARALLEL SAFE AS $$ BEGIN IF v IS NULL OR (type = 'tinyint' AND trunc(v) BETWEEN 0 AND 255) OR (type = 'smallint' "
    "AND trunc(v) BETWEEN -32768 AND 32767) THEN RETURN trunc(v); END IF; RAISE EXCEPTION USING MESSAGE = "
    "'Arithmetic overflow error for type ' || type || ', value = ' || round(v::numeric, 6) || '.'; END $$",
    // A text's whole number for a tinyint or smallint: past the type's range
    // T-SQL names the text and the column it overflows (a blank text is 0).
    "CREATE OR REPLACE FUNCTION tsql.narrow(v text, type text) RETURNS int LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE "
    "AS $$ DECLARE n bigint; BEGIN IF v IS NULL THEN RETURN NULL; END IF; "
    "BEGIN n := CASE WHEN trim(v) = '' THEN 0 ELSE trim(v)::bigint END; EXCEPTION WHEN invalid_text_representation "
    "OR numeric_value_out_of_range THEN RAISE EXCEPTION USING ERRCODE = '22P02', MESSAGE = "
    "'invalid input syntax for type ' || type || ': \"' || v || '\"'; END; "
    "IF (type = 'tinyint' AND n BETWEEN 0 AND 255) OR (type = 'smallint' AND n BETWEEN -32768 AND 32767) THEN "
    "RETURN n; END IF; RAISE EXCEPTION USING MESSAGE = 'The conversion of the varchar value ''' || v || "
    "''' overflowed an ' || CASE type WHEN 'tinyint' THEN 'INT1' ELSE 'INT2' END || ' column. Use a larger integer "
    "column.'; END $$",
    // (STABLE: a function that calls it in a branch is still written into the query, and a constant
    // argument is not called before the query runs)
    "CREATE OR REPLACE FUNCTION tsql.fail(message text) RETURNS text LANGUAGE plpgsql STABLE PARALLEL SAFE AS "
    "$$ BEGIN RAISE EXCEPTION USING MESSAGE = message; END $$",
    // (the three-argument form of older sets; dropped without a notice where it is not)
    "DO $$ BEGIN IF to_regprocedure('tsql.int_text(bigint, int, boolean)') IS NOT NULL THEN "
    "DROP FUNCTION tsql.int_text(bigint, int, boolean); END IF; END $$",
    // An integer as a text of n characters: a star when it is longer, for a
    // wide text an overflow (padded to n for a char(n) when it fits).
    "CREATE OR REPLACE FUNCTION tsql.int_text(v bigint, n int, fixed boolean, wide boolean) RETURNS text LANGUAGE sql "
    "STABLE PARALLEL SAFE AS $$ SELECT CASE WHEN length(v::text) > n THEN CASE WHEN wide THEN tsql.fail("
    "'Arithmetic overflow error converting expression to data type nvarchar.') ELSE '*' END "
    "WHEN fixed THEN rpad(v::text, n) ELSE v::text END $$",
    // A decimal as a text of n characters: refused when it is longer.
    "CREATE OR REPLACE FUNCTION tsql.decimal_text(v numeric, n int) RETURNS text LANGUAGE sql STABLE PARALLEL SAFE AS "
    "$$ SELECT CASE WHEN length(v::text) > n THEN tsql.fail('Arithmetic overflow error converting numeric to data type "
    "varchar.') ELSE v::text END $$",
    // STR(number, length, decimals): right-aligned in its length; fewer
    // decimals first, then stars, when it does not fit.
    "CREATE OR REPLACE FUNCTION tsql.str(d double precision, width int, places int) RETURNS text LANGUAGE plpgsql "
    "IMMUTABLE PARALLEL SAFE AS $$ DECLARE s text; w text; room int; BEGIN "
    "IF d IS NULL OR width IS NULL OR width <= 0 OR width > 8000 THEN RETURN NULL; END IF; "
    "places := greatest(0, least(coalesce(places, 0), 16)); s := round(d::numeric, places)::text; "
    "IF length(s) > width THEN w := round(d::numeric, 0)::text; "
    "IF length(w) > width THEN RETURN repeat('*', width); END IF; room := width - length(w) - 1; "
    "s := CASE WHEN room > 0 THEN round(d::numeric, room)::text ELSE w END; END IF; "
    "RETURN lpad(s, width); END $$",
    // A decimal given fewer whole digits than it may have: refused past them.
    // (This version writes that check as a cast of its own; the function
    // stays for the consoles of earlier versions working on the same set.)
    "CREATE OR REPLACE FUNCTION tsql.decimal_fit(v numeric, p int, s int) RETURNS numeric LANGUAGE sql STABLE "
    "PARALLEL SAFE AS $$ SELECT CASE WHEN abs(round(v, s)) >= 10::numeric ^ (p - s) THEN tsql.fail('Arithmetic "
    "overflow error converting numeric to data type numeric.')::numeric ELSE v END $$",
    // The built-in functions of later T-SQL versions that the server lacks
    // or writes otherwise. STUFF: NULL for a start or length out of range.
    "CREATE OR REPLACE FUNCTION tsql.stuff(t text, s bigint, n bigint, i text) RETURNS text LANGUAGE sql IMMUTABLE "
    "PARALLEL SAFE AS $$ SELECT CASE WHEN s < 1 OR s > length(t) OR n < 0 THEN NULL ELSE substr(t, 1, (s - 1)::int) "
    "|| coalesce(i, '') || substr(t, least(s + n, 2147483647)::int) END $$",
    "CREATE OR REPLACE FUNCTION tsql.eomonth(d timestamp, k bigint DEFAULT 0) RETURNS date LANGUAGE plpgsql IMMUTABLE "
    "STRICT PARALLEL SAFE AS $$ DECLARE m bigint := extract(year from d)::bigint * 12 + extract(month from d)::bigint - 1 + k; "
    "BEGIN IF m < 12 OR m >= 120000 THEN RAISE EXCEPTION 'Adding a value to a ''date'' column caused an overflow.'; END IF; "
    "RETURN (make_date((m / 12)::int, (m % 12 + 1)::int, 1) + interval '1 month' - interval '1 day')::date; END $$",
    // DATEDIFF's count as an int (T-SQL's error past its range).
    "CREATE OR REPLACE FUNCTION tsql.datediff_int(n numeric) RETURNS int LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS $$ "
    "BEGIN IF n < -2147483648 OR n > 2147483647 THEN RAISE EXCEPTION 'The datediff function resulted in an overflow. "
    "The number of dateparts separating two date/time instances is too large. Try to use datediff with a less precise "
    "datepart.'; END IF; RETURN n::int; END $$",
    // DATEFROMPARTS and DATETIMEFROMPARTS: what names the type refused.
    "CREATE OR REPLACE FUNCTION tsql.fromparts(what text, y bigint, m bigint, d bigint, h bigint DEFAULT 0, "
    "mi bigint DEFAULT 0, s bigint DEFAULT 0, ms bigint DEFAULT 0) RETURNS timestamp LANGUAGE plpgsql IMMUTABLE "
    "PARALLEL SAFE AS $$ BEGIN "
    "IF y IS NULL OR m IS NULL OR d IS NULL OR h IS NULL OR mi IS NULL OR s IS NULL OR ms IS NULL THEN RETURN NULL; END IF; "
    "IF y BETWEEN 1 AND 9999 AND m BETWEEN 1 AND 12 AND h BETWEEN 0 AND 23 AND mi BETWEEN 0 AND 59 "
    "AND s BETWEEN 0 AND 59 AND ms BETWEEN 0 AND 999 AND d >= 1 THEN "
    "IF d <= extract(day from make_date(y::int, m::int, 1) + interval '1 month' - interval '1 day') THEN "
    "RETURN make_timestamp(y::int, m::int, d::int, h::int, mi::int, s + ms / 1000.0); END IF; END IF; "
    "RAISE EXCEPTION 'Cannot construct data type %, some of the arguments have values which are not valid.', what; "
    "END $$",
    // A length LEFT, RIGHT or SUBSTRING is given: a negative one is T-SQL's error.
    "CREATE OR REPLACE FUNCTION tsql.length_arg(n bigint, fn text) RETURNS int LANGUAGE plpgsql IMMUTABLE "
    "PARALLEL SAFE AS $$ BEGIN IF n < 0 THEN "
    "RAISE EXCEPTION 'Invalid length parameter passed to the % function.', fn; END IF; "
    "RETURN least(n, 2147483647)::int; END $$",
    // DATALENGTH of a text: two bytes a UTF-16 unit when wide, else as code page 936 holds it.
    "CREATE OR REPLACE FUNCTION tsql.datalength(t text, wide boolean) RETURNS int LANGUAGE sql IMMUTABLE STRICT "
    "PARALLEL SAFE AS $$ SELECT CASE WHEN wide THEN 2 * (length(t) + "
    "length(regexp_replace(t COLLATE \"C\", '[^\\U00010000-\\U0010FFFF]', '', 'g'))) "
    "ELSE length(t) + length(regexp_replace(t COLLATE \"C\", '[\\u0001-\\u007F]', '', 'g')) END $$",
    // TRY_CAST and TRY_CONVERT: q converts $1 (v as text), NULL where it fails.
    "CREATE OR REPLACE FUNCTION tsql.try(q text, v text) RETURNS text LANGUAGE plpgsql STABLE AS $$ "
    "DECLARE r text; BEGIN EXECUTE q INTO r USING v; RETURN r; EXCEPTION WHEN others THEN RETURN NULL; END $$",
    // SET DATEFIRST, for the rest of the connection; 7 (Sunday) as the server's language has it.
    "CREATE OR REPLACE FUNCTION tsql.datefirst() RETURNS int LANGUAGE sql STABLE PARALLEL SAFE AS "
    "$$ SELECT coalesce(nullif(current_setting('tsql.datefirst', true), ''), '7')::int $$",
    "CREATE OR REPLACE FUNCTION tsql.weekday(d timestamp) RETURNS int LANGUAGE sql STABLE STRICT PARALLEL SAFE AS "
    "$$ SELECT (extract(dow from d)::int + 7 - tsql.datefirst()) % 7 + 1 $$",
    // The week counts from the one of January 1st, weeks starting on the first day of the week.
    "CREATE OR REPLACE FUNCTION tsql.week(d timestamp) RETURNS int LANGUAGE sql STABLE STRICT PARALLEL SAFE AS "
    "$$ SELECT ((d::date - date_trunc('year', d)::date) + tsql.weekday(date_trunc('year', d)) - 1) / 7 + 1 $$",
    // FOR XML's text of a value inside an element.
    "CREATE OR REPLACE FUNCTION tsql.xml_escape(t text) RETURNS text LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS "
    "$$ SELECT replace(replace(replace(replace(t COLLATE \"C\", '&', '&amp;'), '<', '&lt;'), '>', '&gt;'), chr(13), '&#x0D;') $$",
    // A float in scientific notation of that many digits, its exponent of three ("1.2345679e+006").
    "CREATE OR REPLACE FUNCTION tsql.float_text(x double precision, digits int) RETURNS text LANGUAGE plpgsql "
    "IMMUTABLE STRICT PARALLEL SAFE AS $$ DECLARE m text := trim(to_char(x, '9.' || repeat('9', digits - 1) || 'EEEE')); "
    "p int := position('e' in m); e int := substr(m, p + 1)::int; BEGIN "
    "RETURN left(m, p - 1) || 'e' || CASE WHEN e < 0 THEN '-' ELSE '+' END || lpad(abs(e)::text, 3, '0'); END $$",
    // ISNUMERIC of a text, as the file's routine reads it: up to two signs or
    // currency symbols (alone too), digits and commas, a point, an exponent
    // (e or d) after a digit; a point or commas alone count, as money takes them.
    "CREATE OR REPLACE FUNCTION tsql.isnumeric(t text) RETURNS int LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ "
    "SELECT CASE WHEN s IS NULL THEN 0 WHEN s ~ '^[-+$¥￥]{1,2}$' THEN 1 "
    "WHEN s ~ '^[-+$¥￥]{0,2}[0-9,]*([.][0-9]*)?$' AND s !~ '^[-+$¥￥]{0,2}$' THEN 1 "
    "WHEN s ~ '^[-+$¥￥]{0,2}[0-9,]*([.][0-9]*)?[eEdD][-+]?[0-9]+$' "
    "AND substring(s from '^[-+$¥￥]{0,2}([0-9,.]*)') ~ '[0-9]' THEN 1 ELSE 0 END "
    "FROM (SELECT btrim(t COLLATE \"C\", ' ' || chr(9)) AS s) AS x $$",
    "CREATE TABLE IF NOT EXISTS tsql.library (version int NOT NULL)",
    // Every role that may use the account set reads and writes it through
    // these; only the set's owner changes them. (Kept last: the views above.)
    "GRANT USAGE ON SCHEMA tsql TO PUBLIC",
    "GRANT SELECT ON ALL TABLES IN SCHEMA tsql TO PUBLIC",
};

std::string PgQuote(std::string_view name) {
    std::string r = "\"";
    for (char c : name) {
        r += c;
        if (c == '"') r += '"';
    }
    return r + "\"";
}

std::string PgText(std::string_view text) {
    std::string r = "'";
    for (char c : text) {
        r += c;
        if (c == '\'') r += '\'';
    }
    return r + "'";
}

// A text as the rule compares it: without its trailing spaces (a wide space
// is a space to the rule). The one place the server drops them: =, <, IN,
// joins, GROUP BY, DISTINCT, ORDER BY and text indexes all go through it.
std::string Trimmed(const std::string& sql) { return "rtrim(" + sql + ", ' \u3000')"; }
// The letters the rule reads as their written-out forms where the server's
// collation tells them apart (sharp s, the ligatures æ and œ), written out.
std::string WrittenOut(const std::string& sql) {
    std::string folded = "(" + sql + ") COLLATE \"C\"";
    for (const auto& [from, to] : std::initializer_list<std::pair<const char*, const char*>>{
             {"ß", "ss"}, {"ẞ", "SS"}, {"æ", "ae"}, {"Æ", "AE"}, {"œ", "oe"}, {"Œ", "OE"}})
        folded = "replace(" + folded + ", '" + from + "', '" + to + "')";
    return folded;
}
// A derived table's text column that holds its key already is read with
// this mark after it: its key is itself (the key of a key is that key).
constexpr std::string_view kKeyMark = "/*key*/";
// The place past a text or name in quotes that begins at sql[at] (its quote
// doubled within it); npos when it does not end.
size_t PastQuoted(std::string_view sql, size_t at) {
    const char quote = sql[at];
    for (size_t i = at + 1; i < sql.size(); ++i) {
        if (sql[i] != quote) continue;
        if (i + 1 < sql.size() && sql[i + 1] == quote) ++i;
        else return i + 1;
    }
    return std::string_view::npos;
}
// Whether sql is a column's name and nothing else: "alias"."column", or
// "column" alone when the alias may be left out.
bool IsColumnName(std::string_view sql, bool aliasNeeded) {
    if (sql.empty() || sql[0] != '"') return false;
    const size_t past = PastQuoted(sql, 0);
    if (past == sql.size()) return !aliasNeeded;
    if (past == std::string_view::npos || past + 1 >= sql.size() || sql[past] != '.' || sql[past + 1] != '"')
        return false;
    return PastQuoted(sql, past + 1) == sql.size();
}
// Whether sql is "alias"."column" so marked, and nothing else.
bool IsKeyColumn(std::string_view sql) {
    if (sql.size() <= kKeyMark.size() || sql.substr(sql.size() - kKeyMark.size()) != kKeyMark) return false;
    sql.remove_suffix(kKeyMark.size());
    return IsColumnName(sql, true);
}
// Whether the first bracket of sql closes at its last character (texts and
// names in quotes skipped).
bool ClosesAtEnd(std::string_view sql) {
    int depth = 0;
    bool opened = false;
    for (size_t i = 0; i < sql.size(); ++i) {
        const char c = sql[i];
        if (c == '\'' || c == '"') {
            const size_t past = PastQuoted(sql, i);
            if (past == std::string_view::npos) return false;
            i = past - 1;
        } else if (c == '(') {
            ++depth;
            opened = true;
        } else if (c == ')' && --depth == 0 && i + 1 != sql.size()) {
            return false;
        }
    }
    return opened && depth == 0;
}
// sql without the brackets that enclose the whole of it.
std::string_view Unbracketed(std::string_view sql) {
    while (sql.size() >= 2 && sql.front() == '(' && sql.back() == ')' && ClosesAtEnd(sql))
        sql = sql.substr(1, sql.size() - 2);
    return sql;
}
// A text's key under the rule, written out.
std::string KeyOf(const std::string& sql) { return Trimmed("(" + WrittenOut(sql) + " COLLATE tsql.ci_as)"); }
// Whether sql is one text's key under the rule, as TextKey writes it (a
// set's rule key too, in brackets or not): the whole of it one such call.
bool IsQuickKey(std::string_view sql);
bool IsTextKey(std::string_view sql) {
    sql = Unbracketed(sql);
    if (IsQuickKey(sql) || IsKeyColumn(sql)) return true;
    constexpr std::string_view rule = " COLLATE tsql.ci_as";
    if (sql.size() > rule.size() && sql.substr(sql.size() - rule.size()) == rule) sql.remove_suffix(rule.size());
    static const std::string shape = KeyOf("x");
    const size_t open = shape.find("(x)"), tail = shape.size() - open - 3;
    if (sql.size() <= open + tail || sql.substr(0, open) != std::string_view(shape).substr(0, open) ||
        sql.substr(sql.size() - tail) != std::string_view(shape).substr(open + 3))
        return false;
    return ClosesAtEnd(sql);
}
// (A key's key is that key.)
std::string TextKey(const std::string& sql) { return IsTextKey(sql) ? sql : KeyOf(sql); }
// A text's key, the same text as KeyOf gives, worked out in full only for
// a text with a letter outside ASCII: one of ASCII characters alone has no
// letter to write out and no wide space, so its key is the text with its
// trailing spaces cut, at a fraction of the cost. For what is read once a
// row (a grouped column, a sort, a column no index reads by key); a
// condition or a join keeps KeyOf where the key indexes hold it.
std::string QuickKey(const std::string& sql) {
    if (IsTextKey(sql)) return sql;
    return "(CASE WHEN octet_length(" + sql + ") = length(" + sql + ") THEN (CASE WHEN (" + sql +
           ") COLLATE \"C\" LIKE '% ' THEN rtrim(" + sql + ") ELSE " + sql + " END) COLLATE tsql.ci_as ELSE " +
           KeyOf(sql) + " END)";
}
// Whether sql, without its enclosing brackets, is a key as QuickKey writes it.
bool IsQuickKey(std::string_view sql) {
    constexpr std::string_view head = "CASE WHEN octet_length(";
    if (sql.substr(0, head.size()) != head) return false;
    const size_t end = sql.find(") = length(", head.size());
    if (end == std::string_view::npos) return false;
    const std::string key = QuickKey(std::string(sql.substr(head.size(), end - head.size())));
    return key.size() == sql.size() + 2 && std::string_view(key).substr(1, sql.size()) == sql;
}
// A text as LIKE matches it, the pattern too: folded as the rule compares,
// its letters written out and composed (a ligature and a letter with a
// combining accent are the letters the rule reads).
std::string LikeFolded(const std::string& sql) { return "tsql.fold(normalize(" + WrittenOut(sql) + ", NFKC))"; }

// Whether sql is a column and nothing else: "column" or "alias"."column",
// in brackets or not (not one marked as holding its key).
bool IsPlainColumn(std::string_view sql) {
    return IsColumnName(Unbracketed(sql), false);
}
// A column's key as a sort reads it (QuickKey). Anything but a plain column
// keeps the whole key: a grouped query sorts by the very expression it
// groups by.
std::string SortKey(const std::string& x) { return IsPlainColumn(x) ? QuickKey(x) : TextKey(x); }

// A text as the rule tells texts apart in a set (DISTINCT, UNION, COUNT
// DISTINCT): its key under the rule, whatever rule it came with (one given
// by COLLATE stays). A column's is read as a sort reads it, with the rule
// in it; a set sorted by it sorts by its place.
std::string RuleKey(const std::string& sql, const Expr& e) {
    if (e.k == EK::Collate) return TextKey(sql);
    return IsPlainColumn(sql) ? QuickKey(sql) : TextKey(sql) + " COLLATE tsql.ci_as";
}

// A text as a char(n) or nchar(n) keeps it: padded with spaces to n (a
// longer one is left for the column to refuse).
std::string Padded(const std::string& sql, const SType& t) {
    if (t.ty != Ty::Text || !IsFixedText(t.name)) return sql;
    const int n = t.len > 0 ? t.len : 1;
    return "(" + sql + " || repeat(' ', " + std::to_string(n) + " - length(" + sql + ")))";
}

// The server's collation for a T-SQL one: case-sensitive and binary rules
// tell every character apart, the others are the account set's rule.
std::string PgCollation(const std::string& tsql) {
    const std::string c = Lower(tsql);
    return c.find("_cs_") != std::string::npos || c.find("_bin") != std::string::npos ? "\"C\"" : "tsql.ci_as";
}

// The PostgreSQL type a T-SQL type is kept as.
std::string PgType(const SType& t) {
    const std::string b = BaseName(t.name);
    switch (t.ty) {
    case Ty::Int:
        if (b == "bigint") return "bigint";
        if (b == "smallint") return "smallint";
        if (b == "tinyint") return "tsql.tinyint";
        return "integer";
    case Ty::Bit: return "tsql.bit";
    case Ty::Num: return "numeric(" + std::to_string(t.prec > 0 ? t.prec : 18) + "," + std::to_string(t.scale) + ")";
    case Ty::Money: return b == "smallmoney" ? "tsql.smallmoney" : "tsql.money";
    case Ty::Float: return b == "real" ? "real" : "double precision";
    case Ty::DateTime:
        if (b == "date") return "date";
        if (b == "smalldatetime") return "tsql.smalldatetime";
        if (b == "time") return "time(3)";
        return "tsql.datetime";
    case Ty::Text: {
        if (b == "uniqueidentifier") return "tsql.uniqueidentifier";
        const bool fixed = b == "char" || b == "nchar" || b == "character";
        std::string r = "varchar";
        if (t.len > 0) r += "(" + std::to_string(t.len) + ")";
        else if (t.len == 0 && fixed) r += "(1)";
        else if (t.len == 0 && b != "text" && b != "ntext" && b != "varchar" && b != "nvarchar") r += "(30)";
        return r + " COLLATE tsql.ci_as";
    }
    case Ty::Binary: return "bytea";
    default: throw std::runtime_error("The data type " + t.name + " is not supported.");
    }
}

// The T-SQL declaration a server column's type reads as.
std::string TsqlDecl(std::string pg) {
    // A name that is a keyword comes quoted (tsql."bit").
    pg.erase(std::remove(pg.begin(), pg.end(), '"'), pg.end());
    auto starts = [&](const char* p) { return pg.rfind(p, 0) == 0; };
    if (starts("tsql.")) return pg.substr(5);
    if (pg == "integer") return "int";
    if (pg == "bigint" || pg == "smallint" || pg == "real" || pg == "date") return pg;
    if (pg == "double precision") return "float";
    if (starts("numeric")) return "decimal" + pg.substr(7);
    if (pg == "character varying") return "varchar(max)";
    if (starts("character varying")) return "varchar" + pg.substr(17);
    if (starts("character")) return "char" + pg.substr(9);
    if (pg == "text") return "varchar(max)";
    if (starts("timestamp")) return "datetime";
    if (pg == "bytea") return "varbinary(max)";
    if (pg == "boolean") return "bit";
    return pg;
}

// The T-SQL declaration of a server column: its type, and the mark its
// comment holds where the server's type does not tell it ('nvarchar' for a
// wide text; a binary type's declaration with its length).
std::string ServerDecl(const char* pgType, const char* comment) {
    const std::string decl = TsqlDecl(pgType);
    if (!comment || !*comment) return decl;
    if (std::strcmp(comment, "nvarchar") == 0) return "n" + decl;
    if ((std::strcmp(comment, "char") == 0 || std::strcmp(comment, "nchar") == 0) && BaseName(decl) == "varchar")
        return comment + decl.substr(7);
    if (BaseName(comment) == "binary" || BaseName(comment) == "varbinary") return comment;
    return decl;
}

// Server's SQLSTATE -> T-SQL's number and words (in English, as the file's
// messages start before they are said in Chinese).
struct Mapped {
    int number;
    std::string english;
};

std::string Quoted(const std::string& message, const char* after) {
    const size_t at = message.find(after);
    if (at == std::string::npos) return {};
    const size_t open = message.find('"', at + std::strlen(after));
    if (open == std::string::npos) return {};
    const size_t close = message.find('"', open + 1);
    return close == std::string::npos ? std::string() : message.substr(open + 1, close - open - 1);
}

// T-SQL's name of the type a server message names.
std::string TypeWord(const std::string& message) {
    for (const auto& [pg, t] : std::initializer_list<std::pair<const char*, const char*>>{
             {"smallint", "smallint"}, {"bigint", "bigint"}, {"integer", "int"}, {"numeric", "numeric"},
             {"double precision", "float"}, {"real", "real"}, {"timestamp", "datetime"}, {"tinyint", "tinyint"}})
        if (message.find(pg) != std::string::npos) return t;
    return "numeric";
}

// The precision a decimal field's overflow names ("A field with precision
// 57, scale 41 must round to ..."); 0 for another message.
int FieldPrecision(const std::string& detail) {
    constexpr std::string_view head = "A field with precision ";
    return detail.rfind(head, 0) == 0 ? std::atoi(detail.c_str() + head.size()) : 0;
}

Mapped MapError(const std::string& state, const std::string& message, const std::string& detail,
                const std::string& table, const std::string& clause) {
    if (state == "QT001") return {std::atoi(detail.c_str()), message};   // tsql.error: T-SQL's own
    // A double's arithmetic (and its sum) past its range.
    if (state == "22003" && message.rfind("value out of range: ", 0) == 0)
        return {8115, "Arithmetic overflow error converting expression to data type float."};
    if (state == "22012") return {8134, "Divide by zero error encountered."};
    if (state == "22003" && message.rfind("value \"", 0) == 0 &&
        (message.find("type integer") != std::string::npos || message.find("type smallint") != std::string::npos)) {
        // A text's whole number past the column's range.
        const std::string value = message.substr(7, message.find('"', 7) - 7);
        return {message.find("type integer") != std::string::npos ? 248 : 244,
                "The conversion of the varchar value '" + value + "' overflowed an " +
                    (message.find("type integer") != std::string::npos ? "int" : "INT2") +
                    " column. Use a larger integer column."};
    }
    // A decimal cast to fewer whole digits (the writer's check, of a precision past T-SQL's).
    if (state == "22003" && FieldPrecision(detail) > kMaxDecimalPrecision)
        return {8115, "Arithmetic overflow error converting numeric to data type numeric."};
    if (state == "22003") return {8115, "Arithmetic overflow error converting expression to data type " + TypeWord(message) + "."};
    if (state == "21000") return {512, "Subquery returned more than 1 value."};
    if (state == "42803") {
        // Which clause names the column: told by where the server found it.
        const std::string col = Quoted(message, "column");
        if (clause == "HAVING")
            return {8121, "Column '" + col + "' is invalid in the HAVING clause because it is not contained in either an "
                          "aggregate function or the GROUP BY clause."};
        if (clause == "ORDER BY")
            return {8127, "Column \"" + col + "\" is invalid in the ORDER BY clause because it is not contained in either "
                          "an aggregate function or the GROUP BY clause."};
        return {8120, "Column '" + col + "' is invalid in the select list because it is not contained in either an "
                      "aggregate function or the GROUP BY clause."};
    }
    if (state == "22P02" && message.find("invalid input syntax for type") != std::string::npos) {
        const size_t q = message.find('"');
        const std::string value = q == std::string::npos ? std::string() : message.substr(q + 1, message.rfind('"') - q - 1);
        // A text that is no number for a decimal or a float: T-SQL's words for those.
        const std::string type = TypeWord(message.substr(0, q));
        if (type == "numeric" || type == "float" || message.find("type real") != std::string::npos)
            return {8114, "Error converting data type varchar to " +
                              (message.find("type real") != std::string::npos ? std::string("real") : type) + "."};
        return {245, "Conversion failed when converting the varchar value '" + value + "' to data type " +
                         TypeWord(message.substr(0, q)) + "."};
    }
    if (state == "22008")
        return {242, "The conversion of a varchar data type to a datetime data type resulted in an out-of-range value."};
    if (state == "23514" && message.find("tinyint") != std::string::npos)
        return {220, "Arithmetic overflow error for data type tinyint."};
    if (state == "22001") return {8152, "String or binary data would be truncated."};
    if (state == "23505") {
        // Key (col)=(value) already exists.
        std::string col;
        if (detail.rfind("Key (", 0) == 0) col = detail.substr(5, detail.find(")=") - 5);
        // (A text key's index names rtrim("col"::text, ...): the column is the quoted name.)
        if (col.rfind("rtrim(", 0) == 0 && col.find('"') != std::string::npos)
            col = col.substr(col.find('"') + 1, col.find('"', col.find('"') + 1) - col.find('"') - 1);
        col.erase(std::remove(col.begin(), col.end(), '"'), col.end());
        return {2627, "UNIQUE constraint failed: " + (table.empty() ? Quoted(message, "constraint") : table) + "." + col};
    }
    if (state == "23502") {
        const std::string col = Quoted(message, "column");
        return {515, "NOT NULL constraint failed: " + (table.empty() ? Quoted(message, "relation") : table) + "." + col};
    }
    if (state == "42P01") return {208, "no such table: " + Quoted(message, "relation")};
    // A view the server cannot write through (a join, a grouping, a computed column).
    if ((state == "55000" || state == "0A000") && message.rfind("cannot ", 0) == 0 && message.find(" view \"") != std::string::npos)
        return {0, "cannot modify " + Quoted(message, " view") + " because it is a view"};
    if (state == "42703") {
        std::string col = Quoted(message, "column");
        return {207, "no such column: " + col.substr(col.rfind('.') == std::string::npos ? 0 : col.rfind('.') + 1)};
    }
    if (state == "42P07") return {2714, "table " + Quoted(message, "relation") + " already exists"};
    if (state == "22P02" || state == "22007" || state == "22008")
        return {state == "22P02" ? 245 : 241, state == "22P02" ? message : "Conversion failed when converting date and/or time from character string."};
    if (state == "23514") return {547, "CHECK constraint failed: " + Quoted(message, "constraint")};
    if (state == "23503") return {547, "FOREIGN KEY constraint failed"};
    if (state == "55P03") return {1222, "Lock request time out period exceeded."};
    if (state == "40P01")
        return {1205, "Transaction was deadlocked on lock resources with another process and has been chosen as the "
                      "deadlock victim. Rerun the transaction."};
    return {0, message};   // numbered by its words (the library's own errors)
}

// A bound value: its text (none for NULL) and the type written after "$n::".
struct Bound {
    bool null = false;
    std::string text;
};

// The declared type of a value given from outside (a parameter), as T-SQL
// reads it: numbers by their kind, dates as datetime, texts as nvarchar.
SType TypeOfValue(const vb::Variant& v) {
    if (v.IsNull() || v.IsEmpty()) return Simple(Ty::Null, "");
    switch (v.Type()) {
    case vb::vbBoolean: return Simple(Ty::Bit, "bit");
    case vb::vbInteger: return Simple(Ty::Int, "smallint");
    case vb::vbByte: return Simple(Ty::Int, "tinyint");
    case vb::vbLong: return Simple(Ty::Int, "int");
    case vb::vbSingle: return Simple(Ty::Float, "real");
    case vb::vbDouble: return Simple(Ty::Float, "float");
    case vb::vbCurrency: return Simple(Ty::Money, "money");
    case vb::vbDate: return Simple(Ty::DateTime, "datetime");
    default: {
        SType t = Simple(Ty::Text, "nvarchar");
        t.len = -1;
        return t;
    }
    }
}

Bound BindText(const vb::Variant& v) {
    Bound b;
    if (v.IsNull() || v.IsEmpty() || v.IsMissing()) {
        b.null = true;
        return b;
    }
    switch (v.Type()) {
    case vb::vbBoolean: b.text = v.ToBool() ? "1" : "0"; break;
    case vb::vbCurrency: {
        const int64_t c = v.RawCurrency();
        const int64_t whole = c / 10000, frac = std::llabs(c % 10000);
        char buf[48];
        std::snprintf(buf, sizeof buf, "%s%lld.%04lld", c < 0 && whole == 0 ? "-" : "", static_cast<long long>(whole),
                      static_cast<long long>(frac));
        b.text = buf;
        break;
    }
    case vb::vbDouble:
    case vb::vbSingle: {
        char buf[40];
        std::snprintf(buf, sizeof buf, "%.17g", v.ToDouble());
        b.text = buf;
        break;
    }
    case vb::vbDate: {
        DateParts p = PartsFromSerial(v.ToDouble());
        RoundToTicks(p);
        char buf[40];
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%03d", p.y, p.mo, p.d, p.h, p.mi, p.s, p.ms);
        b.text = buf;
        break;
    }
    default: b.text = v.ToString();
    }
    return b;
}

// ---------------------------------------------------------------- the server's tables

struct ServerColumn {
    std::string name;    // as the table was made
    SType type;
    bool caseSensitive = false;   // a text column made with a case-sensitive or binary COLLATE
    bool keyIndexed = false;      // read by an index on an expression (its key under the rule)
};
struct ServerTable {
    std::string name;    // as the table was made
    std::string schema;  // "tsql" for the catalog views, else "" (the search path's)
    std::string Sql() const { return (schema.empty() ? "" : schema + ".") + "\"" + name + "\""; }
    std::vector<ServerColumn> cols;
    const ServerColumn* Find(std::string_view n) const {
        for (const ServerColumn& c : cols)
            if (IEquals(c.name, n)) return &c;
        return nullptr;
    }
};

class PgSession;

// ---------------------------------------------------------------- writer

// A table of the FROM clause as the writer sees it.
struct Source {
    std::string alias;             // as written (or the table's name)
    const ServerTable* table = nullptr;   // nullptr: a derived table
    std::vector<std::pair<std::string, SType>> cols;   // a derived table's columns
    std::set<std::string> keyed;   // those of its text columns that hold their key under the rule
};

// A common table expression in scope: its name, the name the SQL reads it
// by, and its columns.
struct CteSource {
    std::string name, sqlName;
    std::vector<std::pair<std::string, SType>> cols;
};

struct Writer {
    PgSession& s;
    std::vector<Bound>& binds;
    std::vector<Source> scope;     // the current query's FROM
    std::vector<std::vector<Source>> outer;
    std::set<std::string> groupedColumns;   // the text columns the queries being written group by
    bool distinctTerms = false;   // the query terms being written are of a UNION (EXCEPT, INTERSECT) without ALL
    std::set<std::string> caseSensitive;   // the columns written that keep a rule of their own
    // The text columns written of the tables: whether an index reads each
    // by key (a name written for several columns counts as read by one if
    // any of them is).
    std::map<std::string, bool> keyIndexed;
    std::vector<CteSource> ctes;   // the WITHs in scope, innermost last
    // ROUND(a / b, places) being written: its quotient, written to be
    // rounded at once (see RoundedQuotient).
    struct Rounding {
        const Expr* quotient = nullptr;
        int places = 0;
    } rounding;

    Writer(PgSession& session, std::vector<Bound>& b) : s(session), binds(b) {}

    std::string Bind(const vb::Variant& v, const SType& t);
    std::string Expr_(const Expr& e, SType& t);
    std::string Cond(const Expr& e) {
        SType t;
        return Expr_(e, t);
    }
    std::string Column(const Expr& e, SType& t);
    std::string Func(const Expr& e, SType& t);
    bool Builtin(const Expr& e, SType& t, std::string& out);
    SType TypeOnly(const Expr& e);
    std::string AsText(const Expr& e, SType* type = nullptr);
    std::string Evaluated(const Expr& e, const char* fn, const std::vector<const Expr*>& args,
                          const std::string& tail, const SType& result);
    std::string TryCast(const Expr& e, const std::string& a, const SType& from, SType& t);
    std::string DateValue(const Expr& a, bool exact, SType* type = nullptr);
    std::string ForXml(const Query& q, std::vector<ColHint>* hints);
    // A value already written, which the variable @@written stands for
    // (a conversion written over it as over an expression).
    struct Written {
        std::string sql;
        SType type;
    };
    const Written* written = nullptr;
    // A select item the file's routine works out row by row as the rows
    // come (a call over a table's values): its arguments are fetched as
    // further columns after the statement's own.
    struct ClientColumn {
        size_t item = 0;            // the result column it fills
        const char* fn = nullptr;
        std::string tail;
        SType result;
        std::vector<SType> types;   // of its arguments, fetched from column `first` on
        size_t first = 0;
    };
    bool clientItems = false;       // the statement's own select list may hold such items
    // The statement's sort keys written as the first columns of its rows
    // (not handed on): a sort of wide rows then reads its keys at the
    // rows' start instead of walking every column before them.
    size_t leadingKeys = 0;
    std::vector<ClientColumn> clientColumns;
    std::vector<std::string> clientArgs;   // the further columns' SQL
    const Expr* item = nullptr;     // the select item being written, when it may be one
    size_t itemColumn = 0;
    std::string Cast(const std::string& sql, const SType& from, const SType& to);
    // A value as a text function takes it: a number or date-time as its text.
    std::string AsText(const std::string& sql, const SType& t) {
        return t.ty == Ty::Text || t.ty == Ty::Unknown || t.ty == Ty::Null ? sql : Cast(sql, t, Simple(Ty::Text, "varchar"));
    }
    // The type of an expression, as the writer would write it.
    SType TypeOf(const Expr& e) {
        std::vector<Bound> none;
        Writer probe(s, none);
        probe.scope = scope;
        probe.outer = outer;
        SType t;
        probe.Expr_(e, t);
        return t;
    }
    std::string Query_(const Query& q, std::vector<ColHint>* hints);
    std::string Spec(const QuerySpec& q, std::vector<ColHint>* hints, const Query* whole);
    SType OrderType(const Expr& e, const QuerySpec& q);
    std::string From(const TableRef& r);
    // The catalog's views and functions over the server's catalog (see CatalogSql).
    std::string Catalog(const TableSchema& view, bool info);
    std::string Objects(bool temp);
    std::string Procedures();
    std::string CatalogColumns();
    std::string TextArray(const std::vector<std::optional<std::string>>& values);
    std::string With(const Query& q);
    std::string Compare(const std::string& l, const SType& lt, const std::string& op, const std::string& r,
                        const SType& rt, const Expr* le = nullptr, const Expr* re = nullptr);
};

[[noreturn]] void Unsupported(const std::string& what) { throw std::runtime_error(what + " is not supported."); }
std::string OrderKey(const std::string& x, const SType& t, bool desc);
std::vector<std::string> OrderKeys(const std::string& x, const SType& t);

// ---------------------------------------------------------------- session

constexpr const char* kServerGone =
    "无法连接到账套所在的服务器（服务器已停止、正在重启或网络已断开），操作未完成，请待服务器恢复后再试。";
constexpr const char* kTransactionLost =
    "与账套所在服务器的连接曾经中断，事务中的修改均未保存，请重新操作。";

// The planner's settings a link may set for a query of its own (see
// PgSession::Plan): those the server runs with as built in.
struct PlannerOwned {
    bool price = false, hashing = false;
};

// Dates and numbers as the adapter reads them, whatever the server's
// defaults: set on every link to the server, the first and any made again.
PlannerOwned SetSessionDefaults(PGconn* c) {
    // The planner's compiling of expressions costs more than the adapter's
    // statements of a report gain from it. A report's rows are sorted with
    // the text rule's keys beside them: where the server still runs with its
    // built-in 4 MB for a sort, a link takes 16 MB, so that a month's lines
    // are sorted in memory. Starting a parallel worker is priced at
    // kLinkParallelSetupCost, four times the built-in price, as the link's
    // operators are for a query it plans in parallel (see PgSession::Plan):
    // at the built-in price a query of a few milliseconds went parallel, and
    // its workers' start (20 to 30 ms each, measured on a virtual machine)
    // cost more than they saved. A value the administrator has set (in the
    // configuration, for the database or the role) is kept. (One round trip.)
    const std::string sql = std::string("SET DateStyle = 'ISO, YMD'; SET TimeZone = 'UTC'; SET extra_float_digits = 3; "
                                        "SET standard_conforming_strings = on; SET jit = off; "
                                        "SELECT (SELECT set_config(name, '") +
                            kLinkWorkMem +
                            "', false) FROM pg_settings WHERE name = 'work_mem' AND source = 'default'), "
                            "(SELECT source = 'default' FROM pg_settings WHERE name = 'cpu_operator_cost'), "
                            "(SELECT source = 'default' FROM pg_settings WHERE name = 'enable_hashagg'), "
                            "(SELECT set_config(name, '" +
                            kLinkParallelSetupCost +
                            "', false) FROM pg_settings WHERE name = 'parallel_setup_cost' AND source = 'default')";
    PGresult* r = PQexec(c, sql.c_str());
    PlannerOwned owned;
    if (PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == 1) {
        owned.price = std::strcmp(PQgetvalue(r, 0, 1), "t") == 0;
        owned.hashing = std::strcmp(PQgetvalue(r, 0, 2), "t") == 0;
    }
    PQclear(r);
    return owned;
}

// Whether a statement begins (past the spaces and parentheses before its
// first word) with one of words.
bool BeginsWith(const std::string& sql, std::initializer_list<std::string_view> words) {
    size_t at = 0;
    while (at < sql.size() && (sql[at] == ' ' || sql[at] == '(' || sql[at] == '\n')) ++at;
    const std::string_view head = std::string_view(sql).substr(at);
    for (std::string_view word : words)
        if (head.substr(0, word.size()) == word) return true;
    return false;
}

// Whether a statement is a query or a change of rows (not a definition or a
// setting).
bool IsQueryOrChange(const std::string& sql) {
    return BeginsWith(sql, {"SELECT ", "INSERT ", "UPDATE ", "DELETE ", "WITH "});
}

class PgSession : public Target, public ErrorFlow {
public:
    PgSession(PGconn* c, PlannerOwned owned) : conn_(c), owned_(owned) {}
    ~PgSession() override {
        PQfinish(conn_);
        if (evaluator_) sqlite3_close(evaluator_);
    }

    BatchResult Execute(std::string_view tsql, std::vector<Param>& params, ErrorsGo errors = ErrorsGo::Raised) override;
    BatchResult ExecProc(std::string_view name, std::vector<Param>& params) override;
    const SqlError& LastError() const override { return lastError_; }
    int BeginTrans() override {
        RunCommand("BEGIN TRANSACTION", [&] { Begin(); });
        return tranCount_;
    }
    void CommitTrans() override {
        RunCommand("COMMIT TRANSACTION", [&] { Commit(); });
    }
    void RollbackTrans() override {
        RunCommand("ROLLBACK TRANSACTION", [&] { Rollback(); });
    }
    int TranCount() const override { return tranCount_; }
    void LimitTime(int seconds) override { limit_ = seconds; }
    void Observe(const std::function<void(int64_t)>* observer) override {
        observer_ = observer;
        rowsTold_ = 0;
    }
    bool TextRulePending() const override { return libraryVersion_ < kServerLibraryVersion; }
    std::vector<std::string> KeyColumns(const std::string& table) override;
    std::string IdentityColumn(const std::string& table) override;
    void BringToTextRule() override;
    void BringToTextRuleFor(std::string_view) override { BringToTextRule(); }
    std::vector<std::string> TableNames() override;
    void LoadRows(const std::string& table, const std::vector<std::string>& columns, RowSource& rows) override;

    // Runs sql with the values bound; rows come into *into when given.
    // Returns the rows the statement changed.
    // Inside a transaction a statement runs under a savepoint of its own
    // (guarded): a failed one is undone alone and the transaction goes on,
    // as T-SQL keeps it.
    int64_t Run(const std::string& sql, const std::vector<Bound>& binds, ResultSet* into,
                const std::vector<ColHint>* hints, const std::string& statement, bool guarded = true,
                size_t leading = 0);
    const ServerTable* Table(const std::string& name);
    void Forget() {
        tables_.clear();
        written_.clear();
    }
    // The columns of the database's own tables and views, for the catalog.
    struct CatalogColumn {
        std::string tableId, table, name, decl, def;
        bool hasDefault = false, notNull = false, identity = false;
        int position = 0;
    };
    std::vector<CatalogColumn> CatalogColumnList();
    // T-SQL's words of the foreign key of that name broken by a statement.
    std::string KeyMessage(const std::string& constraint, bool referring, const std::string& statement);
    // A table made, changed or dropped: only what was read of it is read again.
    void Forget(const std::string& name) {
        tables_.erase(Lower(name));
        written_.clear();
    }
    void ReadLibraryVersion();

    // Whether the query being written read the session's own state (what
    // makes it not to be kept as written).
    bool readSession_ = false;

    // Variables of the running batch.
    struct Var {
        SType type;
        vb::Variant value;
    };
    std::map<std::string, Var> vars;
    std::vector<const Param*> positional;   // ? in order
    int64_t rowCount = 0;

    [[noreturn]] void Raise(const std::string& english, const std::string& statement, int number = 0,
                            const std::string& state = {});
    // A call of the file's own routine fn over the values of args (which
    // read no table), read from the server; tail: its further arguments as
    // SQLite's text. nullopt for NULL.
    std::optional<std::string> Evaluate(const char* fn, const std::vector<const Expr*>& args, const std::string& tail);
    // A failed statement inside the caller's transaction ends it on the
    // server: the transaction is rolled back as a whole, and said so.
    void EndFailedTransaction() {
        if (tranCount_ > 0 && PQtransactionStatus(conn_) == PQTRANS_INERROR) {
            PGresult* back = PQexec(conn_, "ROLLBACK");
            PQclear(back);
            tranCount_ = 0;
            if (guard_ == Guard::On) guard_ = Guard::Ended;
        }
    }
    // The server went away (stopped, restarted, the network cut): said so.
    // A transaction open then is lost with it; until the caller ends it,
    // nothing more runs in its place (each statement would commit alone).
    [[noreturn]] void LinkLost(const std::string& statement) {
        if (tranCount_ > 0) lostTransaction_ = true;
        if (guard_ == Guard::On) guard_ = Guard::Ended;
        Raise(kServerGone, statement, 0, "08006");
    }
    // Before a statement: a link found broken is made again (the server is
    // back), or the statement is refused as the server is still away.
    void Relink(const std::string& statement);
    void GuardTransaction(bool on) override { guard_ = on ? Guard::On : Guard::Off; }
    bool GuardedTransactionIntact() const override { return guard_ == Guard::On && tranCount_ > 0; }

private:
    template <class F>
    void RunCommand(const char* text, F&& f) {
        lastError_ = SqlError{};
        f();
        (void)text;
    }
    void Begin() {
        if (tranCount_ == 0) Plain("BEGIN");
        ++tranCount_;
    }
    void Commit() {
        if (doomed && tranCount_ > 0)
            Raise("The current transaction cannot be committed and cannot support operations that write to the log "
                  "file. Roll back the transaction.",
                  "COMMIT");
        if (tranCount_ == 0) Raise("The COMMIT TRANSACTION request has no corresponding BEGIN TRANSACTION.", "COMMIT", 3902);
        if (lostTransaction_) {
            // Nothing of it is on the server: the commit says so.
            tranCount_ = 0;
            savepoints_.clear();
            lostTransaction_ = false;
            Raise(kTransactionLost, "COMMIT", 0, "08006");
        }
        if (tranCount_ == 1 && guard_ == Guard::On) {
            // A guarded transaction is not committed from inside: it is rolled back.
            Rollback();
            Raise("The COMMIT TRANSACTION request was refused: the transaction is guarded.", "COMMIT", 3902);
        }
        if (--tranCount_ == 0) {
            savepoints_.clear();
            Plain("COMMIT");
        }
    }
    void Rollback(const std::string& name = {}) {
        if (tranCount_ == 0) Raise("The ROLLBACK TRANSACTION request has no corresponding BEGIN TRANSACTION.", "ROLLBACK", 3903);
        for (size_t i = savepoints_.size(); i-- > 0;)
            if (!name.empty() && IEquals(savepoints_[i], name)) {
                Plain("ROLLBACK TO SAVEPOINT " + PgQuote(savepoints_[i]));
                savepoints_.resize(i + 1);
                return;
            }
        tranCount_ = 0;
        savepoints_.clear();
        doomed = false;
        if (guard_ == Guard::On) guard_ = Guard::Ended;
        if (lostTransaction_) {
            lostTransaction_ = false;   // nothing to roll back on the server
            return;
        }
        Plain("ROLLBACK");
    }
    void Plain(const std::string& sql) { Run(sql, {}, nullptr, nullptr, sql, false); }
    // Runs f in a transaction of its own where none is open: all of it or nothing.
    template <class F>
    void AllOrNothing(F&& f) {
        const bool own = tranCount_ == 0;
        if (own) Plain("BEGIN");
        try {
            f();
            if (own) Plain("COMMIT");
        } catch (...) {
            if (own) {
                PGresult* back = PQexec(conn_, "ROLLBACK");
                PQclear(back);
            }
            throw;
        }
    }
    // SAVE TRAN's savepoints of the open transaction, in order.
    std::vector<std::string> savepoints_;
    void Save(const std::string& name) {
        if (tranCount_ == 0) Begin();
        Plain("SAVEPOINT " + PgQuote(name));
        savepoints_.push_back(name);
    }
    void RunInner(const std::string& sql, std::vector<Param>& params, BatchResult& out);
    [[noreturn]] void Throw(const Stmt& st, const std::string& stmtText);
    void RunBatch(const Batch& b, const std::string& text, std::vector<Param>& params, BatchResult& out);
    // Returns false on BREAK/RETURN leaving the enclosing loop or batch.
    enum class Flow { Next, Break, Continue, Return };
    Flow RunStmt(const Stmt& st, const std::string& text, BatchResult& out);
    void SelectInto(const std::string& name, const std::string& sql, const std::vector<Bound>& binds,
                    const std::vector<ColHint>& hints, const std::string& stmtText, BatchResult& out);
    Flow RunStmtOnce(const Stmt& st, const std::string& text, BatchResult& out);
    void RunExec(const Stmt& st, const std::string& text, BatchResult& out);
    void Raiserror(const Stmt& st, const std::string& stmtText);
    void FillClientColumns(ResultSet& rs, const std::vector<Writer::ClientColumn>& columns, size_t extra);
    sqlite3* Evaluator();
    // as: the type of the variable the value is given to, converted there as T-SQL converts it.
    vb::Variant Scalar(const Expr& e, const std::string& text, SType* type = nullptr, const SType* as = nullptr);
    vb::Variant Assigned(const Expr& value, const SType& t, const std::string& stmtText);
    std::string CreateTable(const Stmt& st, std::vector<Bound>& binds);
    const ServerTable* Written(const Stmt& st, Writer& w, const std::string& stmtText);
    std::string JoinedFrom(const Stmt& st, Writer& w, const ServerTable*& table, std::string& alias,
                           const std::string& stmtText);
    void MarkWide(const std::string& table, const std::vector<ColumnDef>& cols, const std::string& stmtText);
    std::string Stored(Writer& w, const Expr& e, const SType& column);
    std::string Stored(Writer& w, const std::string& v, const SType& vt, const SType& column, const Expr* e);
    std::string ColumnSql(const ColumnDef& c);
    void KeyTexts(const std::string& table, const std::string& stmtText);
    // names: the table's columns as made (a key names them in any case).
    std::string ConstraintSql(const TableConstraint& k, const std::vector<std::string>& names);

    PGconn* conn_;
    sqlite3* evaluator_ = nullptr;   // the file's routines, for Evaluate
    SqlError lastError_;
    int tranCount_ = 0;
    bool lostTransaction_ = false;   // the link broke inside the caller's transaction
    // A guarded transaction (GuardTransaction) and whether it has ended.
    enum class Guard : uint8_t { Off, On, Ended } guard_ = Guard::Off;
    int limit_ = 30;
    const std::function<void(int64_t)>* observer_ = nullptr;
    int64_t rowsTold_ = 0;   // rows the call has had, for the observer
    int libraryVersion_ = 0;
    bool libraryOwned_ = true;   // this role may make or change the library
    std::map<std::string, ServerTable> tables_;   // by lower name
    // The names of the tables' columns by table oid, for a result's columns.
    std::map<Oid, std::pair<std::string, std::map<int, std::string>>> origins_;
    // Statements kept prepared on the link, by their text: a report run
    // again is not parsed again, and planned again only where the server
    // finds a plan for its values better than one kept for any.
    std::map<std::string, std::string> prepared_;
    int preparedSerial_ = 0;
    // The texts run once so far (their hashes): a text is kept from its
    // second run, so that one-off texts cost the server nothing to keep.
    std::set<size_t> seen_;
    // What a query has the planner told (see Plan): the link's price of an
    // operator (kLinkOperatorCost), and groups by texts found by sorting.
    struct Planning {
        bool priceUp = false, sortGroups = false;
    };
    PlannerOwned owned_;
    Planning planning_;   // the session's now
    std::unordered_map<size_t, Planning> plans_;   // each query's, by its text's hash
    void Plan(const std::string& sql, size_t hash, const std::vector<const char*>& values);
    // How many runs of a text took long, its first not counted (that one
    // also pays for what the session and the server learn once): a text
    // found slow twice is planned for its values on every run. From a kept
    // statement's sixth run the server may plan it once for any values, and
    // for a report's statement over a range of days that plan can take twice
    // as long as one made for the days asked; planning is a small part of
    // such a run.
    std::unordered_map<size_t, int> slowRuns_;
    // The texts parsed, by their text: a report run again is read once
    // (a run holds its own reference, whatever runs inside it).
    std::unordered_map<std::string, std::shared_ptr<const std::vector<Batch>>> parsed_;
    std::shared_ptr<const std::vector<Batch>> Parsed(const std::string& tsql);
    // The queries written, by their text and the values given for them: a
    // report run again is not written again. Forgotten with what was read of
    // the tables; a query whose writing read the session's own state (a
    // variable, @@ROWCOUNT, the error being handled, the catalog, a value
    // worked out before it) is not kept.
    struct WrittenQuery {
        std::string sql;
        std::vector<Bound> binds;
        std::vector<ColHint> hints;
        size_t leading = 0;
        std::string bare;   // the query around it that gives its rows without its sort keys (or empty)
        size_t hash = std::hash<std::string>{}(sql);   // of sql: what its last run brought is kept by it
    };
    // The sorted queries (by their text's hash) whose last run brought
    // kManyRows rows or more; the queries whose last run brought fewer.
    static constexpr int64_t kManyRows = 1000;
    std::unordered_set<size_t> manyRows_, fewRows_;
    // (Held by a run while it runs: a link made again forgets them.)
    std::unordered_map<std::string, std::shared_ptr<const WrittenQuery>> written_;
    std::string WrittenKey(const std::string& statement) const;
    // The name of the statement prepared for sql ("" when it is not kept:
    // not a query, or its text is refused, the link left as it was).
    std::string Prepared(const std::string& sql, size_t hash, int params, bool guard);
    // Waits while the server works on what was sent, cancelling it once the
    // time limit has passed; false when the link broke.
    bool Await(std::chrono::steady_clock::time_point& deadline, bool& cancelled);
    void NameOrigins(ResultSet& rs, const std::vector<std::pair<Oid, int>>& from);
    std::vector<std::string> Strings(const char* sql, const std::string& arg);
    // The rows of a query of one text parameter, each row's columns as texts.
    std::vector<std::vector<std::string>> Texts(const char* sql, const std::string& arg);
};

void PgSession::Raise(const std::string& english, const std::string& statement, int number, const std::string& state) {
    lastError_.message = ServerMessage(english);
    lastError_.detail = lastError_.message == english ? std::string() : english;
    lastError_.statement = statement;
    lastError_.nativeError = 0;
    lastError_.number = number;
    lastError_.number = ErrorNumber(lastError_);
    lastError_.sqlState = state;
    std::string desc = lastError_.message;
    if (!statement.empty()) desc += "\nSQL: " + statement;
    throw vb::Error(kErrCommand, "PostgreSQL", desc);
}

void PgSession::Relink(const std::string& statement) {
    // A server that went away while the session was idle said so on the
    // link before closing it: read, so that the link is known broken before
    // a statement is sent on it (and sent on a new one when the server is back).
    for (int reads = 0; reads < 4 && PQstatus(conn_) == CONNECTION_OK && PQtransactionStatus(conn_) == PQTRANS_IDLE;
         ++reads) {
        pollfd p{PQsocket(conn_), POLLIN, 0};
        if (poll(&p, 1, 0) <= 0 || !PQconsumeInput(conn_)) break;
    }
    if (PQstatus(conn_) != CONNECTION_BAD) return;
    // A transaction lost with the link is ended by its caller first.
    if (lostTransaction_) Raise(kTransactionLost, statement, 0, "08006");
    if (tranCount_ > 0) LinkLost(statement);
    PQreset(conn_);
    if (PQstatus(conn_) != CONNECTION_OK) Raise(kServerGone, statement, 0, "08001");
    owned_ = SetSessionDefaults(conn_);
    planning_ = Planning{};
    // What the session knew of the old link (its #temporary tables and
    // prepared statements went with it).
    tables_.clear();
    origins_.clear();
    prepared_.clear();
    written_.clear();
}

// Whether a value is the same for every row: it reads no column, no query
// and no aggregate (a value that can be worked out before the statement runs).
bool ReadsNoTable(const Expr& e) {
    switch (e.k) {
    case EK::Column:
    case EK::Star:
    case EK::Subquery:
    case EK::Exists: return false;
    case EK::In:
        if (e.q) return false;
        break;
    case EK::Func: {
        static const char* const aggregates[] = {"COUNT", "COUNT_BIG", "SUM", "MIN", "MAX", "AVG", "STRING_AGG",
                                                 "STDEV", "STDEVP", "VAR", "VARP", "GROUPING"};
        if (e.over) return false;
        for (const char* a : aggregates)
            if (e.s == a) return false;
        break;
    }
    default: break;
    }
    for (const Expr& x : e.a)
        if (!ReadsNoTable(x)) return false;
    return true;
}

// A value read from the server as its text, handed to a file's routine in
// the form the file's own values have.
void BindFileValue(sqlite3_stmt* st, int at, const vb::Variant& v, const SType& t) {
    if (v.IsNull() || v.IsEmpty()) {
        sqlite3_bind_null(st, at);
        return;
    }
    const std::string x = v.ToString();
    switch (t.ty) {
    case Ty::Int:
    case Ty::Bit: sqlite3_bind_int64(st, at, std::strtoll(x.c_str(), nullptr, 10)); return;
    case Ty::Float: sqlite3_bind_double(st, at, std::strtod(x.c_str(), nullptr)); return;
    case Ty::Num:
    case Ty::Money: {
        const int scale = t.ty == Ty::Money ? 4 : t.scale;
        Int128 n;
        if (DecimalOfText(x, scale, n) != DecStatus::Ok) break;
        const DecimalForm f = DecimalFormOf(n, scale);
        if (f.type == DecimalForm::Integer) sqlite3_bind_int64(st, at, f.i);
        else if (f.type == DecimalForm::Real) sqlite3_bind_double(st, at, f.d);
        else sqlite3_bind_text(st, at, f.s.c_str(), int(f.s.size()), SQLITE_TRANSIENT);
        return;
    }
    case Ty::DateTime: {
        DateParts p;
        if (!ParseDate(x, p)) break;
        const std::string d = FormatDate(p);
        sqlite3_bind_text(st, at, d.c_str(), int(d.size()), SQLITE_TRANSIENT);
        return;
    }
    default: break;
    }
    sqlite3_bind_text(st, at, x.c_str(), int(x.size()), SQLITE_TRANSIENT);
}

std::optional<std::string> PgSession::Evaluate(const char* fn, const std::vector<const Expr*>& args,
                                               const std::string& tail) {
    std::vector<Bound> binds;
    Writer w(*this, binds);
    std::string list;
    std::vector<SType> types;
    std::vector<ColHint> hints;
    for (const Expr* a : args) {
        if (!ReadsNoTable(*a)) Unsupported("This built-in function over a table's values here");
        SType at;
        list += (list.empty() ? "" : ", ") + ("(" + w.Expr_(*a, at) + ")::text");
        types.push_back(at);
        ColHint h;
        h.type = Simple(Ty::Text, "varchar");
        h.type.len = -1;
        hints.push_back(h);
    }
    ResultSet rs;
    if (!args.empty()) Run("SELECT " + list, binds, &rs, &hints, "");
    std::string call = std::string("SELECT ") + fn + "(";
    for (size_t i = 0; i < args.size(); ++i) call += i ? ", ?" : "?";
    call += tail + ")";
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(Evaluator(), call.c_str(), -1, &st, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(evaluator_));
    for (size_t i = 0; i < args.size(); ++i)
        BindFileValue(st, int(i + 1), rs.rows.empty() ? vb::Variant::Null() : rs.rows[0][i], types[i]);
    std::optional<std::string> out;
    const int rc = sqlite3_step(st);
    if (rc == SQLITE_ROW && sqlite3_column_type(st, 0) != SQLITE_NULL)
        out = std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), size_t(sqlite3_column_bytes(st, 0)));
    const std::string why = rc == SQLITE_ROW ? std::string() : sqlite3_errmsg(evaluator_);
    sqlite3_finalize(st);
    if (!why.empty()) throw std::runtime_error(why);
    return out;
}

// The file's routines, on a database of their own in memory.
sqlite3* PgSession::Evaluator() {
    if (!evaluator_) {
        if (sqlite3_open_v2(":memory:", &evaluator_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
            throw std::runtime_error("out of memory");
        RegisterFunctions(evaluator_);
        RegisterBuiltins(evaluator_);
    }
    return evaluator_;
}

// The items the file's routine works out for each row, from the further
// columns that hold their arguments (which then go).
void PgSession::FillClientColumns(ResultSet& rs, const std::vector<Writer::ClientColumn>& columns, size_t extra) {
    const size_t width = rs.columns.size() - extra;
    std::vector<sqlite3_stmt*> calls;
    struct Finalize {
        std::vector<sqlite3_stmt*>& calls;
        ~Finalize() {
            for (sqlite3_stmt* c : calls) sqlite3_finalize(c);
        }
    } finalize{calls};
    for (const Writer::ClientColumn& c : columns) {
        std::string call = std::string("SELECT ") + c.fn + "(";
        for (size_t i = 0; i < c.types.size(); ++i) call += i ? ", ?" : "?";
        call += c.tail + ")";
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(Evaluator(), call.c_str(), -1, &st, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(evaluator_));
        calls.push_back(st);
    }
    std::vector<std::vector<vb::Variant>> rows;
    rows.reserve(rs.rows.size());
    for (size_t r = 0; r < rs.rows.size(); ++r) {
        std::vector<vb::Variant> row = rs.rows[r];
        for (size_t k = 0; k < columns.size(); ++k) {
            const Writer::ClientColumn& c = columns[k];
            sqlite3_stmt* st = calls[k];
            sqlite3_reset(st);
            for (size_t i = 0; i < c.types.size(); ++i) BindFileValue(st, int(i + 1), row[width + c.first + i], c.types[i]);
            const int rc = sqlite3_step(st);
            if (rc != SQLITE_ROW) throw std::runtime_error(sqlite3_errmsg(evaluator_));
            if (sqlite3_column_type(st, 0) == SQLITE_NULL) row[c.item] = vb::Variant::Null();
            else if (c.result.ty == Ty::Int) row[c.item] = vb::Variant(int32_t(sqlite3_column_int(st, 0)));
            else
                row[c.item] = vb::Variant(std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)),
                                                      size_t(sqlite3_column_bytes(st, 0))));
        }
        row.resize(width);
        rows.push_back(std::move(row));
    }
    ColumnList::List list = rs.columns;
    list.resize(width);
    rs.columns = ColumnList(std::move(list));
    rs.rows = Rows(rows);
}

// RAISERROR: severity up to 10 is a message only; from 11 an error, its
// text the script's own (not put into the server's words).
void PgSession::Raiserror(const Stmt& st, const std::string& stmtText) {
    const std::vector<Expr>& a = st.values[0];
    std::vector<const Expr*> args{&a[0]};
    for (size_t i = 3; i < a.size(); ++i) args.push_back(&a[i]);
    const std::optional<std::string> message = Evaluate("tsql_raiserror_text", args, "");
    const vb::Variant severity = Scalar(a[1], stmtText);
    const int64_t level = severity.IsNull() ? 16 : int64_t(severity.ToDouble());
    if (level <= 10) return;
    const vb::Variant state = Scalar(a[2], stmtText);
    lastError_ = SqlError{};
    lastError_.message = message.value_or(std::string());
    lastError_.statement = stmtText;
    lastError_.nativeError = 50000;
    lastError_.number = 50000;
    lastError_.state = state.IsNull() ? 1 : int(state.ToDouble());
    throw vb::Error(kErrCommand, "PostgreSQL",
                    lastError_.message + (stmtText.empty() ? "" : "\nSQL: " + stmtText));
}

void PgSession::ReadLibraryVersion() {
    PGresult* r = PQexec(conn_, "SELECT max(version) FROM tsql.library");
    libraryVersion_ = PQresultStatus(r) == PGRES_TUPLES_OK && !PQgetisnull(r, 0, 0) ? std::atoi(PQgetvalue(r, 0, 0)) : 0;
    PQclear(r);
    if (libraryVersion_ == 0 && PQtransactionStatus(conn_) == PQTRANS_INERROR) {
        PGresult* back = PQexec(conn_, "ROLLBACK");
        PQclear(back);
    }
    // Whether this role may make or change the library: none there yet, or
    // the role is (a member of) the one that owns it.
    r = PQexec(conn_, "SELECT COALESCE((SELECT pg_has_role(nspowner, 'USAGE') FROM pg_namespace WHERE nspname = 'tsql'), true)");
    libraryOwned_ = PQresultStatus(r) != PGRES_TUPLES_OK || PQgetvalue(r, 0, 0)[0] == 't';
    PQclear(r);
}

// The ranges of money and smallmoney as the domains' checks: a value past
// one is T-SQL's overflow.
std::vector<std::string> RangeRules() {
    std::vector<std::string> out;
    for (const bool small : {false, true}) {
        const std::string name = small ? "smallmoney" : "money";
        const Int128 lo = small ? INT32_MIN : INT64_MIN, hi = small ? INT32_MAX : INT64_MAX;
        if (!MoneyFits(lo, small) || !MoneyFits(hi, small) || MoneyFits(hi + 1, small)) throw std::logic_error("money range");
        out.push_back("DO $$ BEGIN IF EXISTS (SELECT 1 FROM pg_constraint WHERE contypid = 'tsql." + name +
                      "'::regtype AND conname = 'in_range') THEN ALTER DOMAIN tsql." + name +
                      " DROP CONSTRAINT in_range; END IF; END $$");
        out.push_back("ALTER DOMAIN tsql." + name + " ADD CONSTRAINT in_range CHECK (VALUE IS NULL OR VALUE BETWEEN " +
                      DecimalText(lo, 4) + " AND " + DecimalText(hi, 4) + " OR tsql.error(8115, " +
                      PgText("Arithmetic overflow error converting expression to data type " + name + ".") +
                      ", false))");
    }
    return out;
}

void PgSession::BringToTextRule() {
    if (!TextRulePending()) return;
    // A role that does not own the library (a console's, given only what its
    // work needs) works with it as it stands: the set's owner brings it up to
    // date at its next connection.
    if (!libraryOwned_) {
        libraryVersion_ = kServerLibraryVersion;
        return;
    }
    AllOrNothing([&] {
        // (Objects already there are kept: the server's notice of each is
        // no news to whoever made the set.)
        Plain("SET LOCAL client_min_messages = warning");
        for (const char* sql : kLibrary) Plain(sql);
        for (const std::string& sql : RangeRules()) Plain(sql);
        Plain("DELETE FROM tsql.library");
        std::vector<Bound> v{{false, std::to_string(kServerLibraryVersion)}};
        Run("INSERT INTO tsql.library (version) VALUES ($1::int)", v, nullptr, nullptr, "");
    });
    libraryVersion_ = kServerLibraryVersion;
}

const ServerTable* PgSession::Table(const std::string& name) {
    const std::string key = Lower(name);
    auto it = tables_.find(key);
    if (it != tables_.end()) return &it->second;
    // A #temporary table is the session's own; others are in the search path.
    static const char* sql =
        "SELECT c.relname, a.attname, format_type(a.atttypid, a.atttypmod), c.relnamespace = 'tsql'::regnamespace, "
        "col_description(c.oid, a.attnum), a.attcollation = 'pg_catalog.\"C\"'::regcollation, "
        "EXISTS (SELECT 1 FROM pg_depend d JOIN pg_index i ON i.indexrelid = d.objid WHERE d.refclassid = "
        "'pg_class'::regclass AND d.refobjid = c.oid AND d.refobjsubid = a.attnum AND d.classid = "
        "'pg_class'::regclass AND i.indexprs IS NOT NULL) "
        "FROM pg_class c JOIN pg_attribute a ON a.attrelid = c.oid AND a.attnum > 0 AND NOT a.attisdropped "
        "WHERE lower(c.relname) = lower($1) AND c.relkind IN ('r', 'v', 'p') "
        "AND (c.relnamespace = pg_my_temp_schema() OR c.relnamespace = current_schema()::regnamespace "
        "OR (c.relnamespace = to_regnamespace('tsql') AND c.relname IN ('sysobjects', 'syscolumns'))) "
        "ORDER BY c.relnamespace = pg_my_temp_schema() DESC, c.relnamespace = to_regnamespace('tsql'), c.oid, "
        "a.attnum";
    const char* values[1] = {name.c_str()};
    Relink(name);
    PGresult* r = PQexecParams(conn_, sql, 1, nullptr, values, nullptr, nullptr, 0);
    if (PQresultStatus(r) != PGRES_TUPLES_OK || PQntuples(r) == 0) {
        PQclear(r);
        if (PQstatus(conn_) == CONNECTION_BAD) LinkLost(name);
        return nullptr;
    }
    ServerTable t;
    t.name = PQgetvalue(r, 0, 0);
    if (PQgetvalue(r, 0, 3)[0] == 't') t.schema = "tsql";
    for (int i = 0; i < PQntuples(r); ++i) {
        if (t.name != PQgetvalue(r, i, 0)) break;
        ServerColumn c;
        c.name = PQgetvalue(r, i, 1);
        c.type = TypeFromDecl(ServerDecl(PQgetvalue(r, i, 2), PQgetvalue(r, i, 4)));
        c.caseSensitive = PQgetvalue(r, i, 5)[0] == 't';
        c.keyIndexed = PQgetvalue(r, i, 6)[0] == 't';
        t.cols.push_back(std::move(c));
    }
    PQclear(r);
    return &(tables_[key] = std::move(t));
}

std::vector<PgSession::CatalogColumn> PgSession::CatalogColumnList() {
    PGresult* r = PQexec(conn_,
                         "SELECT c.oid::int, c.relname, a.attname, format_type(a.atttypid, a.atttypmod), "
                         "col_description(c.oid, a.attnum), a.attnotnull, a.attidentity <> '', "
                         "pg_get_expr(d.adbin, d.adrelid) FROM pg_class c JOIN pg_attribute a ON a.attrelid = c.oid "
                         "AND a.attnum > 0 AND NOT a.attisdropped LEFT JOIN pg_attrdef d ON d.adrelid = c.oid AND "
                         "d.adnum = a.attnum WHERE c.relkind IN ('r', 'v', 'p') AND c.relnamespace = "
                         "current_schema()::regnamespace ORDER BY c.oid, a.attnum");
    std::vector<CatalogColumn> out;
    if (PQresultStatus(r) == PGRES_TUPLES_OK)
        for (int i = 0; i < PQntuples(r); ++i) {
            CatalogColumn c;
            c.tableId = PQgetvalue(r, i, 0);
            c.table = PQgetvalue(r, i, 1);
            c.name = PQgetvalue(r, i, 2);
            c.decl = ServerDecl(PQgetvalue(r, i, 3), PQgetvalue(r, i, 4));
            c.notNull = PQgetvalue(r, i, 5)[0] == 't';
            c.identity = PQgetvalue(r, i, 6)[0] == 't';
            c.hasDefault = !PQgetisnull(r, i, 7);
            c.def = PQgetvalue(r, i, 7);
            c.position = out.empty() || out.back().tableId != c.tableId ? 1 : out.back().position + 1;
            out.push_back(std::move(c));
        }
    PQclear(r);
    return out;
}

std::string PgSession::KeyMessage(const std::string& constraint, bool referring, const std::string& statement) {
    const auto rows = Texts(
        "SELECT c.relname, p.relname, (SELECT string_agg(a.attname, ',' ORDER BY k.n) FROM "
        "unnest(f.conkey) WITH ORDINALITY AS k(attnum, n) JOIN pg_attribute a ON a.attrelid = "
        "f.conrelid AND a.attnum = k.attnum), (SELECT string_agg(a.attname, ',' ORDER BY k.n) "
        "FROM unnest(f.confkey) WITH ORDINALITY AS k(attnum, n) JOIN pg_attribute a ON "
        "a.attrelid = f.confrelid AND a.attnum = k.attnum) FROM pg_constraint f JOIN pg_class c "
        "ON c.oid = f.conrelid JOIN pg_class p ON p.oid = f.confrelid WHERE f.contype = 'f' AND "
        "f.conname = $1 LIMIT 1",
        constraint);
    std::string child, parent, from, to;
    if (rows.size() == 1) child = rows[0][0], parent = rows[0][1], from = rows[0][2], to = rows[0][3];
    if (child.empty()) return "FOREIGN KEY constraint failed";
    auto split = [](const std::string& list) {
        std::vector<std::string> out;
        for (size_t at = 0;;) {
            const size_t comma = list.find(',', at);
            out.push_back(list.substr(at, comma - at));
            if (comma == std::string::npos) return out;
            at = comma + 1;
        }
    };
    std::string kind = StatementKind(statement);
    if (kind.empty()) kind = referring ? "DELETE" : "INSERT";
    return KeyConflict(kind, referring, constraint, referring ? child : parent, split(referring ? from : to));
}

// ---------------------------------------------------------------- reading rows

// A failed result's SQLSTATE, primary message (the whole text when it has
// none) and detail.
void ReadFailure(PGresult* r, std::string& state, std::string& message, std::string& detail) {
    const char* s = PQresultErrorField(r, PG_DIAG_SQLSTATE);
    const char* primary = PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY);
    const char* d = PQresultErrorField(r, PG_DIAG_MESSAGE_DETAIL);
    state = s ? s : "";
    message = primary ? primary : PQresultErrorMessage(r);
    detail = d ? d : "";
}

// How a result column's values become a record set's.
enum class Kind : uint8_t { Long, Integer, Big, Bool, Decimal, Currency, Double, Date, Text, Bytes };

Kind KindOfType(const SType& t) {
    const std::string b = BaseName(t.name);
    switch (t.ty) {
    case Ty::Int: return b == "bigint" ? Kind::Big : (b == "smallint" || b == "tinyint") ? Kind::Integer : Kind::Long;
    case Ty::Bit: return Kind::Bool;
    case Ty::Num: return Kind::Decimal;
    case Ty::Money: return Kind::Currency;
    case Ty::Float: return Kind::Double;
    case Ty::DateTime: return Kind::Date;
    case Ty::Binary: return Kind::Bytes;
    default: return Kind::Text;
    }
}

SType TypeOfOid(Oid oid, int mod) {
    switch (oid) {
    case 20: return Simple(Ty::Int, "bigint");
    case 21: return Simple(Ty::Int, "smallint");
    case 23: return Simple(Ty::Int, "int");
    case 16: return Simple(Ty::Bit, "bit");
    case 700: return Simple(Ty::Float, "real");
    case 701: return Simple(Ty::Float, "float");
    case 1700:
        if (mod >= 4) return Decimal(((mod - 4) >> 16) & 0xFFFF, (mod - 4) & 0xFFFF);
        return Decimal(38, 10);
    case 1082: return Simple(Ty::DateTime, "date");
    case 1114:
    case 1184: return Simple(Ty::DateTime, "datetime");
    case 17: return Simple(Ty::Binary, "varbinary");
    default: {
        SType t = Simple(Ty::Text, "varchar");
        t.len = -1;
        return t;
    }
    }
}

void AppendValue(Rows& rows, Kind kind, const char* v, int len) {
    switch (kind) {
    case Kind::Long:
    case Kind::Big: rows.AppendNumber(std::strtoll(v, nullptr, 10)); return;
    case Kind::Integer: {
        const long long x = std::strtoll(v, nullptr, 10);
        if (x >= -32768 && x <= 32767) rows.AppendInteger(int16_t(x));
        else rows.AppendNumber(x);
        return;
    }
    case Kind::Bool: rows.AppendBool(v[0] == 't' || (v[0] != 'f' && std::strtoll(v, nullptr, 10) != 0)); return;
    case Kind::Currency: {
        Int128 n;
        if (DecimalOfText(std::string_view(v, size_t(len)), 4, n) == DecStatus::Ok && n >= INT64_MIN && n <= INT64_MAX)
            return rows.AppendCurrency(int64_t(n));
        return rows.AppendText(std::string_view(v, size_t(len)));
    }
    case Kind::Decimal: {
        // Up to 15 significant digits the double nearest it, past them its
        // digits (a fraction's trailing zeros are none).
        int digits = 0, zeros = 0;
        bool lead = true, fraction = false;
        for (int i = 0; i < len; ++i) {
            const char c = v[i];
            if (c == '.') fraction = true;
            if (c < '0' || c > '9') continue;
            if (lead && c == '0') continue;
            lead = false;
            ++digits;
            zeros = fraction && c == '0' ? zeros + 1 : 0;
        }
        digits -= zeros;
        if (digits > 15) return rows.AppendText(std::string_view(v, size_t(len)));
        return rows.AppendDouble(std::strtod(v, nullptr));
    }
    case Kind::Double: rows.AppendDouble(std::strtod(v, nullptr)); return;
    case Kind::Date: {
        DateParts p;
        if (ParseDate(std::string_view(v, size_t(len)), p)) return rows.AppendDate(SerialFromParts(p));
        return rows.AppendText(std::string_view(v, size_t(len)));
    }
    case Kind::Bytes: {
        size_t n = 0;
        unsigned char* raw = PQunescapeBytea(reinterpret_cast<const unsigned char*>(v), &n);
        std::vector<vb::Variant> bytes;
        for (size_t k = 0; k < n; ++k) bytes.push_back(vb::Variant::Byte(raw[k]));
        PQfreemem(raw);
        rows.Append(vb::Variant(vb::Array(std::move(bytes))));
        return;
    }
    case Kind::Text: rows.AppendText(std::string_view(v, size_t(len))); return;
    }
}

// ---- values in the server's binary form (results are asked for in it: no
// text to write on the server and to parse here). Each column has a decoder
// by its server type; a value whose type and record-set kind have no direct
// road goes through the text the server would have sent, so every value is
// what the text form gives.

uint16_t U16(const char* p) { return uint16_t(uint16_t((unsigned char)p[0]) << 8 | (unsigned char)p[1]); }
uint32_t U32(const char* p) {
    return uint32_t((unsigned char)p[0]) << 24 | uint32_t((unsigned char)p[1]) << 16 |
           uint32_t((unsigned char)p[2]) << 8 | uint32_t((unsigned char)p[3]);
}
int64_t I64(const char* p) { return int64_t(uint64_t(U32(p)) << 32 | U32(p + 4)); }

// The server's oids of the types a result may hold.
enum : Oid {
    kBool = 16, kBytea = 17, kChar = 18, kName = 19, kInt8 = 20, kInt2 = 21, kInt4 = 23, kTextOid = 25, kOid = 26,
    kJson = 114, kXml = 142, kFloat4 = 700, kFloat8 = 701, kUnknown = 705, kBpchar = 1042, kVarchar = 1043,
    kDate = 1082, kTime = 1083, kTimestamp = 1114, kTimestampTz = 1184, kNumeric = 1700, kUuid = 2950, kJsonb = 3802
};

bool IsTextOid(Oid oid) {
    switch (oid) {
    case kTextOid: case kVarchar: case kBpchar: case kName: case kChar: case kUnknown: case kJson: case kXml: return true;
    default: return false;
    }
}

// A numeric: its base-10000 digits, the weight of the first, sign and the
// places of its fraction (the server's own layout).
struct NumericBits {
    int ndigits, weight, sign, dscale;
    const char* digits;
    explicit NumericBits(const char* v)
        : ndigits(U16(v)), weight(int16_t(U16(v + 2))), sign(U16(v + 4)), dscale(U16(v + 6)), digits(v + 8) {}
    int Digit(int i) const { return i >= 0 && i < ndigits ? U16(digits + 2 * i) : 0; }
    bool Special() const { return sign == 0xC000 || sign == 0xD000 || sign == 0xF000; }
};

// The numeric's text as the server writes it: dscale places of fraction.
void NumericText(const NumericBits& n, std::string& out) {
    out.clear();
    if (n.sign == 0xC000) return void(out = "NaN");
    if (n.sign == 0xD000) return void(out = "Infinity");
    if (n.sign == 0xF000) return void(out = "-Infinity");
    if (n.sign == 0x4000) out += '-';
    if (n.weight < 0) out += '0';
    else
        for (int i = 0; i <= n.weight; ++i) {
            const int d = n.Digit(i);
            char four[4] = {char('0' + d / 1000), char('0' + d / 100 % 10), char('0' + d / 10 % 10), char('0' + d % 10)};
            int from = 0;
            if (i == 0)
                while (from < 3 && four[from] == '0') ++from;
            out.append(four + from, size_t(4 - from));
        }
    if (n.dscale > 0) {
        out += '.';
        for (int i = n.weight + 1, left = n.dscale; left > 0; ++i) {
            const int d = n.Digit(i);
            const char four[4] = {char('0' + d / 1000), char('0' + d / 100 % 10), char('0' + d / 10 % 10), char('0' + d % 10)};
            const int k = std::min(left, 4);
            out.append(four, size_t(k));
            left -= k;
        }
    }
}

// A double as the server writes it (shortest form that reads back the same;
// an exponent below 1e-4 and from 1e15 on).
template <class F>
void FloatText(F x, std::string& out) {
    char buf[64];
    if (std::isnan(x)) return void(out = "NaN");
    if (std::isinf(x)) return void(out = x > 0 ? "Infinity" : "-Infinity");
    char* end = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific).ptr;
    const char* e = std::find(buf, end, 'e');
    const int exp = std::atoi(e + 1);
    const int limit = sizeof(F) == 4 ? 6 : 15;
    if (exp < -4 || exp >= limit) {
        // The server writes at least two digits of exponent, as to_chars does.
        out.assign(buf, end);
        return;
    }
    end = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed).ptr;
    out.assign(buf, end);
}

// Days from 2000-01-01, the server's epoch, to 1970-01-01's.
constexpr int64_t kServerEpochDays = 10957;

void TimestampText(int64_t micros, bool zone, std::string& out) {
    int64_t days = micros / 86400000000LL, rest = micros % 86400000000LL;
    if (rest < 0) {
        rest += 86400000000LL;
        --days;
    }
    int y, m, d;
    CivilFromDays(days + kServerEpochDays, y, m, d);
    const int64_t secs = rest / 1000000, frac = rest % 1000000;
    char buf[64];
    int n = std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", y > 0 ? y : 1 - y, m, d, int(secs / 3600),
                          int(secs / 60 % 60), int(secs % 60));
    if (frac) {
        n += std::snprintf(buf + n, sizeof buf - size_t(n), ".%06lld", static_cast<long long>(frac));
        while (buf[n - 1] == '0') --n;
    }
    out.assign(buf, size_t(n));
    if (zone) out += "+00";
    if (y <= 0) out += " BC";
}

// The text the server would have sent for a binary value of type oid.
void TextOfBinary(Oid oid, const char* v, int len, std::string& out) {
    switch (oid) {
    case kBool: out = v[0] ? "t" : "f"; return;
    case kInt2: out = std::to_string(int16_t(U16(v))); return;
    case kInt4: out = std::to_string(int32_t(U32(v))); return;
    case kOid: out = std::to_string(U32(v)); return;
    case kInt8: out = std::to_string(I64(v)); return;
    case kFloat4: {
        float f;
        const uint32_t bits = U32(v);
        std::memcpy(&f, &bits, 4);
        return FloatText(f, out);
    }
    case kFloat8: {
        double x;
        const uint64_t bits = uint64_t(I64(v));
        std::memcpy(&x, &bits, 8);
        return FloatText(x, out);
    }
    case kNumeric: return NumericText(NumericBits(v), out);
    case kDate: {
        const int32_t days = int32_t(U32(v));
        if (days == INT32_MAX || days == INT32_MIN) return void(out = days > 0 ? "infinity" : "-infinity");
        TimestampText(int64_t(days) * 86400000000LL, false, out);
        out.resize(10);
        return;
    }
    case kTimestamp:
    case kTimestampTz: {
        const int64_t micros = I64(v);
        if (micros == INT64_MAX || micros == INT64_MIN) return void(out = micros > 0 ? "infinity" : "-infinity");
        return TimestampText(micros, oid == kTimestampTz, out);
    }
    case kTime: {
        TimestampText(I64(v), false, out);
        out.erase(0, 11);
        return;
    }
    case kUuid: {
        static const char* hex = "0123456789abcdef";
        out.clear();
        for (int i = 0; i < 16; ++i) {
            if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
            out += hex[(unsigned char)v[i] >> 4];
            out += hex[(unsigned char)v[i] & 15];
        }
        return;
    }
    case kBytea: {
        static const char* hex = "0123456789abcdef";
        out = "\\x";
        for (int i = 0; i < len; ++i) {
            out += hex[(unsigned char)v[i] >> 4];
            out += hex[(unsigned char)v[i] & 15];
        }
        return;
    }
    case kJsonb: out.assign(v + 1, size_t(std::max(len - 1, 0))); return;
    default:
        if (IsTextOid(oid)) return void(out.assign(v, size_t(len)));
        throw std::runtime_error("The server's data type " + std::to_string(oid) + " is not supported.");
    }
}

void AppendValue(Rows& rows, Kind kind, const char* v, int len);

constexpr double kExactPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                   1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// A numeric of at most 15 significant digits as the double nearest it (the
// digits are exact in a double, and so is the power of ten: one rounding),
// else its text. Returns false where the text's road decides.
bool AppendNumeric(Rows& rows, Kind kind, const char* v) {
    const NumericBits n(v);
    if (n.Special()) return false;
    if (kind == Kind::Decimal) {
        // The digits without the leading zeros of the first base-10000 digit
        // and the trailing zeros of the last.
        if (n.ndigits == 0) return rows.AppendDouble(0.0), true;
        int64_t m = 0;
        int digits = 0;
        for (int i = 0; i < n.ndigits; ++i) {
            // (Past 18 digits before its trailing zeros, a number has more than 15 after them.)
            if (i > 0 && digits + 4 > 18) return false;
            m = m * 10000 + n.Digit(i);
            digits = i == 0 ? (n.Digit(0) >= 1000 ? 4 : n.Digit(0) >= 100 ? 3 : n.Digit(0) >= 10 ? 2 : 1) : digits + 4;
        }
        int exp = 4 * (n.weight - (n.ndigits - 1));   // m * 10^exp
        while (m != 0 && m % 10 == 0) {
            m /= 10;
            ++exp;
            --digits;
        }
        // Zeros before the point count as the text counts them: only those
        // of the fraction are left out.
        if (exp > 0) digits += exp;
        if (digits > 15) return false;
        double x = double(m);
        if (exp > 22 || exp < -22) return false;
        x = exp < 0 ? x / kExactPowers[-exp] : x * kExactPowers[exp];
        rows.AppendDouble(n.sign == 0x4000 ? -x : x);
        return true;
    }
    if (kind == Kind::Currency) {
        // Money's ten-thousandths: digits past them go by the text's rounding.
        if (n.weight - (n.ndigits - 1) < -1) return false;
        Int128 c = 0;
        for (int i = 0; i <= std::max(n.weight, -1) + 1; ++i) {
            c = c * 10000 + n.Digit(i);
            if (c > Int128(INT64_MAX)) return false;
        }
        if (n.sign == 0x4000) c = -c;
        rows.AppendCurrency(int64_t(c));
        return true;
    }
    return false;
}

void AppendBinary(Rows& rows, Kind kind, Oid oid, const char* v, int len, std::string& text) {
    switch (oid) {
    case kInt4:
        if (kind == Kind::Long || kind == Kind::Big) return rows.AppendLong(int32_t(U32(v)));
        break;
    case kInt2:
        if (kind == Kind::Integer) return rows.AppendInteger(int16_t(U16(v)));
        if (kind == Kind::Bool) return rows.AppendBool(U16(v) != 0);
        if (kind == Kind::Long || kind == Kind::Big) return rows.AppendLong(int16_t(U16(v)));
        break;
    case kInt8:
        if (kind == Kind::Long || kind == Kind::Big) return rows.AppendNumber(I64(v));
        break;
    case kBool:
        if (kind == Kind::Bool) return rows.AppendBool(v[0] != 0);
        break;
    case kFloat8:
        if (kind == Kind::Double) {
            double x;
            const uint64_t bits = uint64_t(I64(v));
            std::memcpy(&x, &bits, 8);
            return rows.AppendDouble(x);
        }
        break;
    case kNumeric:
        if (AppendNumeric(rows, kind, v)) return;
        break;
    case kTimestamp:
    case kDate:
        if (kind == Kind::Date) {
            // As the text's date is read: milliseconds cut, then at a datetime's ticks.
            const int64_t micros = oid == kDate ? int64_t(int32_t(U32(v))) * 86400000000LL : I64(v);
            int64_t days = micros / 86400000000LL, rest = micros % 86400000000LL;
            if (rest < 0) {
                rest += 86400000000LL;
                --days;
            }
            DateParts p;
            CivilFromDays(days + kServerEpochDays, p.y, p.mo, p.d);
            const int64_t secs = rest / 1000000;
            p.h = int(secs / 3600);
            p.mi = int(secs / 60 % 60);
            p.s = int(secs % 60);
            p.ms = int(rest % 1000000 / 1000);
            if (p.y >= 1 && p.y <= 9999 && RoundToTicks(p)) return rows.AppendDate(SerialFromParts(p));
        }
        break;
    case kBytea:
        if (kind == Kind::Bytes) {
            std::vector<vb::Variant> bytes;
            bytes.reserve(size_t(len));
            for (int k = 0; k < len; ++k) bytes.push_back(vb::Variant::Byte((unsigned char)v[k]));
            return rows.Append(vb::Variant(vb::Array(std::move(bytes))));
        }
        break;
    default:
        if (kind == Kind::Text && IsTextOid(oid)) return rows.AppendText(std::string_view(v, size_t(len)));
    }
    TextOfBinary(oid, v, len, text);
    AppendValue(rows, kind, text.data(), int(text.size()));
}

bool PgSession::Await(std::chrono::steady_clock::time_point& deadline, bool& cancelled) {
    const auto limit = std::chrono::seconds(limit_);
    while (PQisBusy(conn_)) {
        pollfd p{PQsocket(conn_), POLLIN, 0};
        int wait = -1;
        if (limit_ > 0 && !cancelled) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            wait = int(std::max<int64_t>(0, std::min<int64_t>(left.count(), 1000)));
        }
        const int ready = poll(&p, 1, wait);
        if (ready > 0 && !PQconsumeInput(conn_)) return false;
        if (ready > 0 && limit_ > 0 && !cancelled) deadline = std::chrono::steady_clock::now() + limit;
        if (ready == 0 && limit_ > 0 && !cancelled && std::chrono::steady_clock::now() >= deadline) {
            if (PGcancel* c = PQgetCancel(conn_)) {
                char err[256];
                PQcancel(c, err, sizeof err);
                PQfreeCancel(c);
            }
            cancelled = true;
        }
    }
    return true;
}

// Only queries and changes of rows are kept, from their second run: a
// definition or a setting is run once, and a text the server refuses is
// not kept.
std::string PgSession::Prepared(const std::string& sql, size_t hash, int params, bool guard) {
    if (!IsQueryOrChange(sql)) return {};
    if (auto slow = slowRuns_.find(hash); slow != slowRuns_.end() && slow->second >= kSlowRunsToPlanEachTime) return {};
    if (auto it = prepared_.find(sql); it != prepared_.end()) return it->second;
    constexpr size_t kSeen = 4096;
    if (seen_.size() >= kSeen) seen_.clear();
    if (seen_.insert(hash).second) return {};
    // A session keeps a bounded number (a report's statement and its plan
    // take the server's memory); the oldest are let go together.
    constexpr size_t kKept = 64;
    if (prepared_.size() >= kKept) {
        PQclear(PQexec(conn_, "DEALLOCATE ALL"));
        prepared_.clear();
    }
    const std::string name = "tsql_" + std::to_string(++preparedSerial_);
    if (!PQsendPrepare(conn_, name.c_str(), sql.c_str(), params, nullptr)) return {};
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(limit_);
    bool cancelled = false, ok = Await(deadline, cancelled);
    while (PGresult* r = PQgetResult(conn_)) {
        ok = ok && PQresultStatus(r) == PGRES_COMMAND_OK;
        PQclear(r);
    }
    if (ok) return prepared_[sql] = name;
    // Refused: run as it stands, so that the failure is read as any other's
    // (a transaction's statement from its savepoint, untouched).
    if (guard && PQstatus(conn_) == CONNECTION_OK) PQclear(PQexec(conn_, "ROLLBACK TO SAVEPOINT tsql_statement"));
    return {};
}

// The adapter writes T-SQL's rules as expressions (a text's key, a
// decimal's steps), each dearer than the operator the planner prices at its
// built-in 0.0025. Priced at kLinkOperatorCost, a query over many rows is
// planned in parallel, its workers sorting, and the plan works out the
// sort's keys once, where the workers sort, rather than once more for every
// row after them. Its workers are priced alike (kLinkParallelSetupCost, set
// for the session), so that a query goes parallel only where its work
// outweighs their start. A query that is not planned in parallel at that price
// keeps the server's, at which a report over a few bills finds them by their
// keys. And the server hashes a text under the rule by the whole of its
// collation key, several times the cost of comparing two: a query whose plan
// hashes its groups by two or more texts under the rule finds them by
// sorting instead. What a query needs is read once for its text (from its
// plan for the first values given); the settings are changed only outside a
// transaction (where a rollback would undo them), as a query needs them,
// and only those the server runs with as built in.
void PgSession::Plan(const std::string& sql, size_t hash, const std::vector<const char*>& values) {
    // (The server plans in parallel a query, or one that makes a table of
    // its rows; nothing else that changes rows.)
    if (!(owned_.price || owned_.hashing)) return;
    const bool read = BeginsWith(sql, {"SELECT ", "WITH "}) ||
                      (BeginsWith(sql, {"CREATE TEMP TABLE ", "CREATE TABLE "}) && sql.find(" AS SELECT ") != std::string::npos);
    if (!read) return;
    const auto apply = [&](const Planning& want) {
        std::string sets;
        if (want.priceUp != planning_.priceUp) {
            sets += want.priceUp ? std::string("SET cpu_operator_cost = ") + kLinkOperatorCost + "; "
                                 : "RESET cpu_operator_cost; ";
        }
        if (want.sortGroups != planning_.sortGroups)
            sets += want.sortGroups ? "SET enable_hashagg = off; " : "RESET enable_hashagg; ";
        if (!sets.empty()) PQclear(PQexec(conn_, sets.c_str()));
        planning_ = want;
    };
    auto known = plans_.find(hash);
    if (known == plans_.end()) {
        // Planned at the link's price and with hashing in a transaction of
        // its own, which does not wait for another's lock on a table (the
        // query waits, as any does, when it runs).
        std::string begin = "BEGIN; SET LOCAL lock_timeout = 100; ";
        if (owned_.price) begin += std::string("SET LOCAL cpu_operator_cost = ") + kLinkOperatorCost + "; ";
        if (owned_.hashing) begin += "SET LOCAL enable_hashagg = on; ";
        PQclear(PQexec(conn_, begin.c_str()));
        PGresult* plan = PQexecParams(conn_, ("EXPLAIN " + sql).c_str(), int(values.size()), nullptr, values.data(),
                                      nullptr, nullptr, 0);
        const bool planned = PQresultStatus(plan) == PGRES_TUPLES_OK;
        Planning want;
        for (int row = 0; planned && row < PQntuples(plan); ++row) {
            const std::string_view line = PQgetvalue(plan, row, 0);
            // (A node's name is followed by its costs.)
            if (line.find("Gather  (") != std::string_view::npos || line.find("Gather Merge  (") != std::string_view::npos)
                want.priceUp = owned_.price;
            // (A text's key under the rule is worked out from its length in bytes.)
            if (line.find("HashAggregate  (") != std::string_view::npos && row + 1 < PQntuples(plan)) {
                const std::string_view keys = PQgetvalue(plan, row + 1, 0);
                size_t texts = 0;
                for (size_t k = keys.find("octet_length("); k != std::string_view::npos;
                     k = keys.find("octet_length(", k + 1))
                    ++texts;
                if (keys.find("Group Key:") != std::string_view::npos && texts >= 2) want.sortGroups = owned_.hashing;
            }
        }
        PQclear(plan);
        PQclear(PQexec(conn_, planned ? "COMMIT" : "ROLLBACK"));
        // (A query the server refuses says why when it runs; one that met a
        // lock is read again on its next run.)
        if (!planned) return apply(Planning{});
        if (plans_.size() >= 4096) plans_.clear();
        known = plans_.emplace(hash, want).first;
    }
    apply(known->second);
}

int64_t PgSession::Run(const std::string& sql, const std::vector<Bound>& binds, ResultSet* into,
                       const std::vector<ColHint>* hints, const std::string& statement, bool guarded,
                       size_t leading) {
    Relink(statement);
    // A statement is kept prepared where a failure leaves nothing to end
    // but itself: outside a transaction, or under its savepoint.
    const bool idle = PQtransactionStatus(conn_) == PQTRANS_IDLE;
    const bool guard = guarded && tranCount_ > 0 && PQtransactionStatus(conn_) == PQTRANS_INTRANS;
    if (guard) PQclear(PQexec(conn_, "SAVEPOINT tsql_statement"));
    std::vector<const char*> values;
    values.reserve(binds.size());
    for (const Bound& b : binds) values.push_back(b.null ? nullptr : b.text.c_str());
    const size_t hash = std::hash<std::string>{}(sql);
    const bool ranBefore = seen_.count(hash) || prepared_.count(sql);
    if (idle) Plan(sql, hash, values);
    const std::string name = idle || guard ? Prepared(sql, hash, int(values.size()), guard) : std::string();
    const auto started = std::chrono::steady_clock::now();
    if (!(name.empty() ? PQsendQueryParams(conn_, sql.c_str(), int(values.size()), nullptr, values.data(), nullptr,
                                           nullptr, 1)
                       : PQsendQueryPrepared(conn_, name.c_str(), int(values.size()), values.data(), nullptr,
                                             nullptr, 1))) {
        if (PQstatus(conn_) == CONNECTION_BAD) LinkLost(statement);
        Raise(PQerrorMessage(conn_), statement, 0, "08006");
    }
    // Rows are read as they come (those of a query whose last run brought
    // few, all at once: a result of its own for each row costs more than the
    // rows); the time limit counts from the last of the server's data.
    const bool few = into && fewRows_.count(hash) > 0;
    if (!few) PQsetSingleRowMode(conn_);
    int64_t rowsRead = 0;
    const bool observed = observer_ && *observer_;
    const auto limit = std::chrono::seconds(limit_);
    auto deadline = std::chrono::steady_clock::now() + limit;
    bool cancelled = false;
    auto told = std::chrono::steady_clock::now();
    std::vector<Kind> kinds;
    std::vector<Oid> oids;
    std::string text;   // a value's text where it goes through it
    std::vector<std::pair<Oid, int>> origins;   // each column's table and column number
    int64_t changed = 0;
    std::string failure, failState, failDetail, failTable, failClause, failConstraint;
    for (;;) {
        Await(deadline, cancelled);
        PGresult* r = PQgetResult(conn_);
        if (!r) break;
        const ExecStatusType status = PQresultStatus(r);
        if (status == PGRES_SINGLE_TUPLE || status == PGRES_TUPLES_OK) {
            // (The first `leading` columns are the rows' sort keys, not theirs.)
            const int lead = int(leading);
            if (into && kinds.empty()) {
                const int n = PQnfields(r) - lead;
                into->columns = ColumnList();
                for (int c = 0; c < n; ++c) {
                    const int i = c + lead;
                    ColumnInfo ci;
                    const ColHint* hint = hints && size_t(c) < hints->size() && !(*hints)[size_t(c)].star
                                              ? &(*hints)[size_t(c)]
                                              : nullptr;
                    ci.name = hint ? (hint->named ? hint->name : std::string()) : PQfname(r, i);
                    SType t = hint && hint->type.ty != Ty::Unknown && hint->type.ty != Ty::Null
                                  ? hint->type
                                  : TypeOfOid(PQftype(r, i), PQfmod(r, i));
                    if (hint && hint->type.ty == Ty::Null) t = Simple(Ty::Int, "int");
                    ci.declType = t.name;
                    origins.emplace_back(PQftable(r, i), PQftablecol(r, i));
                    ci.adoType = ado::detail::TypeOfDeclaration(t.name).type;
                    kinds.push_back(KindOfType(t));
                    oids.push_back(PQftype(r, i));
                    into->columns.push_back(std::move(ci));
                }
                into->rows.SetWidth(size_t(n));
                // (A result that came whole: room for all its rows and texts at once.)
                if (status == PGRES_TUPLES_OK) {
                    const int rowCount = PQntuples(r);
                    size_t textBytes = 0;
                    for (int c = 0; c < n; ++c)
                        if (kinds[size_t(c)] == Kind::Text)
                            for (int row = 0; row < rowCount; ++row)
                                textBytes += size_t(PQgetlength(r, row, c + lead)) + 1;
                    into->rows.reserve(size_t(rowCount), textBytes);
                }
            }
            if (into) {
                for (int row = 0; row < PQntuples(r); ++row) {
                    for (int c = 0; c < int(kinds.size()); ++c) {
                        const int i = c + lead;
                        if (PQgetisnull(r, row, i)) into->rows.AppendNull();
                        else
                            AppendBinary(into->rows, kinds[size_t(c)], oids[size_t(c)], PQgetvalue(r, row, i),
                                         PQgetlength(r, row, i), text);
                    }
                    into->rows.EndRow();
                }
                rowsRead += PQntuples(r);
            }
            if (status == PGRES_SINGLE_TUPLE) {
                ++rowsTold_;
                if (observed) {
                    const auto now = std::chrono::steady_clock::now();
                    if (now - told >= std::chrono::milliseconds(500)) {
                        told = now;
                        (*observer_)(rowsTold_);
                    }
                }
            }
            else changed = PQntuples(r);
        } else if (status == PGRES_COMMAND_OK) {
            const char* n = PQcmdTuples(r);
            changed = n && *n ? std::strtoll(n, nullptr, 10) : 0;
        } else if (failure.empty()) {
            ReadFailure(r, failState, failure, failDetail);
            const char* table = PQresultErrorField(r, PG_DIAG_TABLE_NAME);
            failTable = table ? table : "";
            const char* constraint = PQresultErrorField(r, PG_DIAG_CONSTRAINT_NAME);
            failConstraint = constraint ? constraint : "";
            // The last of the query's own clauses before the place of the fault.
            if (const char* at = PQresultErrorField(r, PG_DIAG_STATEMENT_POSITION)) {
                // The server counts characters; the text is UTF-8.
                size_t pos = 0;
                for (int chars = std::max(std::atoi(at) - 1, 0); pos < sql.size() && chars > 0; --chars)
                    do ++pos;
                    while (pos < sql.size() && (static_cast<unsigned char>(sql[pos]) & 0xC0) == 0x80);
                size_t best = 0;
                for (const char* word : {" HAVING ", " ORDER BY "}) {
                    const size_t k = sql.rfind(word, pos);
                    if (k != std::string::npos && k >= best) {
                        best = k;
                        failClause = std::string(word).substr(1, std::strlen(word) - 2);
                    }
                }
                const size_t from = sql.rfind(" FROM ", pos), select = sql.rfind("SELECT ", pos);
                if (!failClause.empty() && ((from != std::string::npos && from > best) ||
                                            (select != std::string::npos && select > best)))
                    failClause.clear();
            }
        }
        PQclear(r);
    }
    if (PQstatus(conn_) == CONNECTION_BAD) LinkLost(statement);
    if (into && failure.empty()) {
        if (rowsRead >= kManyRows) fewRows_.erase(hash);
        else {
            if (fewRows_.size() >= 4096) fewRows_.clear();
            fewRows_.insert(hash);
        }
    }
    if (failure.empty() && ranBefore && std::chrono::steady_clock::now() - started >= kSlowRun) {
        if (slowRuns_.size() >= 4096) slowRuns_.clear();
        ++slowRuns_[hash];
    }
    if (guard)
        PQclear(PQexec(conn_, failure.empty() ? "RELEASE SAVEPOINT tsql_statement"
                                              : "ROLLBACK TO SAVEPOINT tsql_statement; RELEASE SAVEPOINT tsql_statement"));
    // A kept statement whose tables have since been made again with other
    // columns ("cached plan must not change result type", in the server's
    // language): let go and run afresh, as it failed before any row.
    if (!failure.empty() && !name.empty() && failState == "0A000" && PQstatus(conn_) == CONNECTION_OK &&
        kinds.empty()) {
        prepared_.erase(sql);
        PQclear(PQexec(conn_, ("DEALLOCATE " + name).c_str()));
        return Run(sql, binds, into, hints, statement, guarded, leading);
    }
    if (!failure.empty()) {
        if (!guard) EndFailedTransaction();
        if (failState == "57014") Raise("Query timeout expired", statement, 0, failState);
        // A table's key or check, named as T-SQL names it.
        if (failState == "23503" && !failConstraint.empty())
            Raise(KeyMessage(failConstraint, failure.rfind("update or delete", 0) == 0, statement), statement, 547,
                  failState);
        if (failState == "23514" && failure.rfind("new row for relation", 0) == 0) {
            const std::string kind = StatementKind(statement);
            Raise(CheckConflict(kind.empty() ? "INSERT" : kind, failConstraint), statement, 547, failState);
        }
        const Mapped m = MapError(failState, failure, failDetail, failTable, failClause);
        Raise(m.english, statement, m.number, failState);
    }
    if (into && kinds.empty() && into->columns.empty()) into->rows.SetWidth(0);
    if (into && !origins.empty()) NameOrigins(*into, origins);
    return changed;
}

std::vector<std::string> PgSession::TableNames() {
    std::vector<std::string> names;
    PGresult* r = PQexec(conn_,
                         "SELECT c.relname FROM pg_class c WHERE c.relnamespace = current_schema()::regnamespace "
                         "AND c.relkind IN ('r', 'p') ORDER BY c.oid");
    if (PQresultStatus(r) != PGRES_TUPLES_OK) {
        const std::string why = PQresultErrorMessage(r);
        PQclear(r);
        Raise(why, "", 0, "HY000");
    }
    for (int i = 0; i < PQntuples(r); ++i) names.emplace_back(PQgetvalue(r, i, 0));
    PQclear(r);
    return names;
}

// The rows go in as COPY's text: each value as a bound value's text, with
// COPY's escapes, NULL as \N.
void PgSession::LoadRows(const std::string& table, const std::vector<std::string>& columns, RowSource& rows) {
    const ServerTable* t = Table(table);
    if (!t) Raise("no such table: " + table, "", 208);
    const std::string name = t->name;
    std::string list;
    for (const std::string& column : columns) {
        const ServerColumn* c = t->Find(column);
        if (!c) Raise("no such column: " + column, "", 207);
        list += (list.empty() ? "" : ", ") + PgQuote(c->name);
    }
    const std::string statement = "COPY " + PgQuote(name) + " (" + list + ") FROM STDIN";
    const std::string quoted = PgQuote(name);
    // Inside the caller's transaction the table's indexes are set aside
    // while the rows go in and made again after them: an index built once
    // is made much faster than one that files each row, and a failure
    // undoes the one with the other. A table that others' keys refer to
    // keeps its indexes.
    struct SetAside {
        std::string drop, make;
    };
    std::vector<SetAside> setAside;
    if (tranCount_ > 0) {
        const char* values[1] = {quoted.c_str()};
        PGresult* ix = PQexecParams(
            conn_,
            "SELECT CASE WHEN c.oid IS NULL THEN 'DROP INDEX ' || quote_ident(n.nspname) || '.' || "
            "quote_ident(ic.relname) ELSE 'ALTER TABLE ' || $1 || ' DROP CONSTRAINT ' || quote_ident(c.conname) END, "
            "CASE WHEN c.oid IS NULL THEN pg_get_indexdef(i.indexrelid) ELSE 'ALTER TABLE ' || $1 || "
            "' ADD CONSTRAINT ' || quote_ident(c.conname) || ' ' || pg_get_constraintdef(c.oid) END "
            "FROM pg_index i JOIN pg_class ic ON ic.oid = i.indexrelid JOIN pg_namespace n ON n.oid = ic.relnamespace "
            "LEFT JOIN pg_constraint c ON c.conindid = i.indexrelid AND c.conrelid = i.indrelid "
            "WHERE i.indrelid = $1::regclass AND NOT EXISTS (SELECT 1 FROM pg_constraint f WHERE f.contype = 'f' "
            "AND f.confrelid = i.indrelid) ORDER BY i.indexrelid",
            1, nullptr, values, nullptr, nullptr, 0);
        if (PQresultStatus(ix) == PGRES_TUPLES_OK)
            for (int i = 0; i < PQntuples(ix); ++i) setAside.push_back({PQgetvalue(ix, i, 0), PQgetvalue(ix, i, 1)});
        PQclear(ix);
        // (unguarded: a failure here or below ends the whole transaction)
        for (const SetAside& a : setAside) Run(a.drop, {}, nullptr, nullptr, statement, false);
    }
    PGresult* r = PQexec(conn_, statement.c_str());
    std::string failure, failState, failDetail;
    auto failed = [&](PGresult* res) {
        if (!failure.empty()) return;
        ReadFailure(res, failState, failure, failDetail);
    };
    if (PQresultStatus(r) != PGRES_COPY_IN) failed(r);
    PQclear(r);
    if (failure.empty()) {
        std::string buf;
        std::vector<vb::Variant> row;
        const char* abandoned = nullptr;
        try {
            while (rows.Next(row)) {
                for (size_t i = 0; i < row.size(); ++i) {
                    if (i) buf += '\t';
                    if (row[i].Type() == vb::vbDouble) {
                        // The shortest text that reads back as the same double.
                        char num[32];
                        const auto end = std::to_chars(num, num + sizeof num, row[i].RawDouble()).ptr;
                        buf.append(num, end);
                        continue;
                    }
                    const Bound b = BindText(row[i]);
                    if (b.null) {
                        buf += "\\N";
                        continue;
                    }
                    for (char ch : b.text) {
                        switch (ch) {
                        case '\\': buf += "\\\\"; break;
                        case '\t': buf += "\\t"; break;
                        case '\n': buf += "\\n"; break;
                        case '\r': buf += "\\r"; break;
                        default: buf += ch;
                        }
                    }
                }
                buf += '\n';
                if (buf.size() >= (1u << 20)) {
                    if (PQputCopyData(conn_, buf.data(), int(buf.size())) != 1) break;
                    buf.clear();
                }
            }
            if (!buf.empty()) PQputCopyData(conn_, buf.data(), int(buf.size()));
        } catch (...) {
            abandoned = "the rows could not be read";
            PQputCopyEnd(conn_, abandoned);
            while (PGresult* end = PQgetResult(conn_)) PQclear(end);
            EndFailedTransaction();
            throw;
        }
        PQputCopyEnd(conn_, nullptr);
        while (PGresult* end = PQgetResult(conn_)) {
            if (PQresultStatus(end) != PGRES_COMMAND_OK) failed(end);
            PQclear(end);
        }
    }
    if (!failure.empty()) {
        EndFailedTransaction();
        const Mapped m = MapError(failState, failure, failDetail, name, {});
        Raise(m.english, statement, m.number, failState);
    }
    for (const SetAside& a : setAside) Run(a.make, {}, nullptr, nullptr, statement, false);
    // An IDENTITY column numbers on after the largest value put in, as after
    // explicit values in T-SQL.
    const std::string identity = IdentityColumn(name);
    if (!identity.empty()) {
        const std::string max = "max(" + PgQuote(identity) + ")";
        std::vector<Bound> binds{{false, quoted}, {false, identity}};
        Run("SELECT setval(pg_get_serial_sequence($1, $2), " + max + ") FROM " + quoted + " HAVING " + max +
                " IS NOT NULL",
            binds, nullptr, nullptr, statement, false);
    }
    // The planner's figures of the table are those of the rows now in it:
    // the server's own gathering comes only a while after the commit, and
    // until then a query over a large table is planned as over an empty one.
    // (Only the table's owner may gather them; for another role they wait
    // for the server's own gathering.)
    const char* values[1] = {quoted.c_str()};
    PGresult* own = PQexecParams(conn_, "SELECT pg_has_role(relowner, 'USAGE') FROM pg_class WHERE oid = $1::regclass",
                                 1, nullptr, values, nullptr, nullptr, 0);
    const bool owner = PQresultStatus(own) == PGRES_TUPLES_OK && PQntuples(own) == 1 && PQgetvalue(own, 0, 0)[0] == 't';
    PQclear(own);
    if (owner) Plain("ANALYZE " + quoted);
}

// The table and column each result column is read from (what writing a
// record set's rows back needs), asked of the catalog once per table.
void PgSession::NameOrigins(ResultSet& rs, const std::vector<std::pair<Oid, int>>& from) {
    for (size_t i = 0; i < from.size() && i < rs.columns.size(); ++i) {
        const auto [oid, col] = from[i];
        if (oid == InvalidOid || col <= 0) continue;
        auto it = origins_.find(oid);
        if (it == origins_.end()) {
            const std::string id = std::to_string(oid);
            const char* values[1] = {id.c_str()};
            PGresult* r = PQexecParams(conn_,
                                       "SELECT c.relname, a.attnum, a.attname FROM pg_class c JOIN pg_attribute a ON "
                                       "a.attrelid = c.oid AND a.attnum > 0 WHERE c.oid = $1::oid",
                                       1, nullptr, values, nullptr, nullptr, 0);
            auto& entry = origins_[oid];
            if (PQresultStatus(r) == PGRES_TUPLES_OK)
                for (int k = 0; k < PQntuples(r); ++k) {
                    entry.first = PQgetvalue(r, k, 0);
                    entry.second[std::atoi(PQgetvalue(r, k, 1))] = PQgetvalue(r, k, 2);
                }
            PQclear(r);
            it = origins_.find(oid);
        }
        auto c = it->second.second.find(col);
        if (c == it->second.second.end()) continue;
        rs.columns[i].baseTable = it->second.first;
        rs.columns[i].baseColumn = c->second;
    }
}

std::vector<std::vector<std::string>> PgSession::Texts(const char* sql, const std::string& arg) {
    const char* values[1] = {arg.c_str()};
    PGresult* r = PQexecParams(conn_, sql, 1, nullptr, values, nullptr, nullptr, 0);
    std::vector<std::vector<std::string>> out;
    if (PQresultStatus(r) == PGRES_TUPLES_OK)
        for (int k = 0; k < PQntuples(r); ++k) {
            std::vector<std::string> row;
            for (int c = 0; c < PQnfields(r); ++c) row.emplace_back(PQgetvalue(r, k, c));
            out.push_back(std::move(row));
        }
    PQclear(r);
    return out;
}

std::vector<std::string> PgSession::Strings(const char* sql, const std::string& arg) {
    std::vector<std::string> out;
    for (auto& row : Texts(sql, arg)) out.push_back(std::move(row.at(0)));
    return out;
}

std::vector<std::string> PgSession::KeyColumns(const std::string& table) {
    const ServerTable* t = Table(table);
    if (!t) return {};
    return Strings("SELECT a.attname FROM pg_index i JOIN pg_class c ON c.oid = i.indrelid "
                   "CROSS JOIN LATERAL unnest(i.indkey) WITH ORDINALITY AS k(attnum, n) "
                   "JOIN pg_attribute a ON a.attrelid = c.oid AND a.attnum = k.attnum "
                   "WHERE i.indisprimary AND c.oid = to_regclass(quote_ident($1)) ORDER BY k.n",
                   t->name);
}

std::string PgSession::IdentityColumn(const std::string& table) {
    const ServerTable* t = Table(table);
    if (!t) return {};
    const std::vector<std::string> id =
        Strings("SELECT a.attname FROM pg_attribute a WHERE a.attrelid = to_regclass(quote_ident($1)) "
                "AND a.attidentity <> '' AND a.attnum > 0",
                t->name);
    return id.empty() ? std::string() : id[0];
}

// ---------------------------------------------------------------- expressions

// a / b by one division that tells the first `scale` places of the exact
// quotient, where both are exact numbers of known digits (else empty). The
// server's quotient is rounded at its own scale, which here is R places: a
// at R places divides with at least R. For b = B / 10^sb (|B| < 10^pb) and a
// with sa places, the quotient times 10^scale is a fraction over a divisor
// of B times 10^max(0, sa - sb - scale), below 10^D: unless whole, it stands
// at least 10^-D off every whole number, and rounding at R = scale + D + 1
// places moves it by at most half of 10^(scale - R), too little to reach
// one. So the first `scale` places of the rounded quotient are those of the
// exact one; a whole one the server gives exactly. (The dividend keeps its
// value at R places: R > sa.)
std::string DividedFor(const std::string& a, const SType& lt, const std::string& b, const SType& rt, int scale) {
    if (!IsExact(lt) || !IsExact(rt) || lt.inexact || rt.inexact) return {};
    int pa, sa, pb, sb;
    DecimalDigits(lt, pa, sa);
    DecimalDigits(rt, pb, sb);
    const int places = scale + pb + std::max(0, sa - sb - scale) + 1;
    const int digits = places + std::max(pa - sa, 1);
    return "(" + a + ")::numeric(" + std::to_string(digits) + "," + std::to_string(places) + ") / (" + b + ")::numeric";
}

// a / b cut at `scale` places (else empty; see DividedFor).
std::string CutQuotient(const std::string& a, const SType& lt, const std::string& b, const SType& rt, int scale) {
    const std::string q = DividedFor(a, lt, b, rt, scale);
    return q.empty() ? q : "trunc(" + q + ", " + std::to_string(scale) + ")";
}

// a / b to be rounded at `places`, fewer than the quotient's own scale
// (else empty). T-SQL rounds the quotient cut at its scale; as every
// rounding's midpoint has fewer places than that scale, cutting moves no
// quotient across one, and rounding the exact quotient gives the same. The
// exact quotient times 2 * 10^places is a fraction over the same divisor as
// in DividedFor: unless on a midpoint, it stands at least half of 10^-D off
// one (in units of 10^-places), and the server's quotient for `places`,
// moved by a tenth of that at most, rounds as the exact one does; one on a
// midpoint has places + 1 places, which the server gives exactly.
std::string RoundedQuotient(const std::string& a, const SType& lt, const std::string& b, const SType& rt, int places) {
    const std::string q = DividedFor(a, lt, b, rt, places);
    return q.empty() ? q : "(" + q + ")";
}

std::string Writer::Bind(const vb::Variant& v, const SType& t) {
    // A NULL given without a type takes the type of what it meets (a column,
    // the other side of an operator), as a NULL written in the text does.
    if (t.ty == Ty::Null) return "NULL";
    binds.push_back(BindText(v));
    std::string r = "$" + std::to_string(binds.size());
    if (t.ty == Ty::Unknown) return r + "::text";
    std::string pg = PgType(t);
    const size_t collate = pg.find(" COLLATE");
    if (collate != std::string::npos) pg = "text";   // a text value takes the rule of what it meets
    return r + "::" + pg;
}

std::string Writer::Cast(const std::string& given, const SType& from, const SType& to) {
    std::string sql = given;
    // A date-time as a number is its days since 1900-01-01 (whole days rounded), and back.
    if (from.ty == Ty::DateTime && to.IsNumeric()) {
        const std::string days =
            "(extract(epoch from ((" + sql + ")::timestamp - timestamp '1900-01-01')) / 86400)";
        if (to.ty == Ty::Int) return "round(" + days + ")::" + PgType(to);
        return "CAST(" + days + " AS " + PgType(to) + ")";
    }
    if (from.IsNumeric() && to.ty == Ty::DateTime)
        return "tsql.ticks(timestamp '1900-01-01' + (" + sql + ")::double precision * interval '1 day')::" + PgType(to);
    // A blank text is 0 as an integer or a float, 1900-01-01 as a date-time.
    // (A date-time's text is read below.)
    if (from.ty == Ty::Text && (to.ty == Ty::Int || to.ty == Ty::Float)) sql = "tsql.blank_as(" + sql + ", '0')";
    if (from.ty == Ty::Text && to.ty == Ty::Money) sql = "tsql.money_of(" + sql + ")";
    const std::string small = to.ty == Ty::Int ? BaseName(to.name) : std::string();
    if ((small == "tinyint" || small == "smallint") && from.ty == Ty::Text)
        return "tsql.narrow((" + sql + ")::text, '" + small + "')::" + PgType(to);
    if ((small == "tinyint" || small == "smallint") && from.ty != Ty::DateTime) {
        // Past the type's range T-SQL names the value.
        const std::string v = from.ty == Ty::Float  ? "(" + sql + ")::double precision"
                              : from.ty == Ty::Int   ? "(" + sql + ")::bigint"
                              : from.ty == Ty::Money ? "round(" + sql + ")::bigint"
                                                     : "trunc(" + sql + ")::bigint";
        return "tsql.narrow(" + v + ", '" + small + "')::" + PgType(to);
    }
    // T-SQL rounds money to a whole number (half away from zero) and cuts other numbers.
    if (to.ty == Ty::Int && from.ty == Ty::Money) return "round(" + sql + ")::" + PgType(to);
    if (to.ty == Ty::Int && (from.ty == Ty::Num || from.ty == Ty::Float))
        return "trunc(" + sql + ")::" + PgType(to);   // T-SQL cuts a fraction off
    if (to.ty == Ty::Float && BaseName(to.name) == "real" && from.IsNumeric() && BaseName(from.name) != "real") {
        char most[40];
        std::snprintf(most, sizeof most, "%.17g", double(std::numeric_limits<float>::max()));
        return "tsql.in_range((" + sql + ")::double precision, -" + most + "::double precision, " + most +
               "::double precision, 8115, " + PgText("Arithmetic overflow error converting expression to data type real.") +
               ")::real";
    }
    if (to.ty == Ty::Text && BaseName(to.name) == "uniqueidentifier")
        return from.ty == Ty::Text && BaseName(from.name) == "uniqueidentifier" ? sql : "tsql.guid_of(" + sql + ")";
    if (to.ty == Ty::Text) {
        std::string pg = PgType(to);
        pg = pg.substr(0, pg.find(" COLLATE"));
        const std::string b = BaseName(to.name);
        // An integer too long for the text is a star (for a wide text an
        // overflow), a decimal refused.
        if ((from.ty == Ty::Int || from.ty == Ty::Bit) && to.len > 0)
            return "tsql.int_text((" + sql + ")::bigint, " + std::to_string(to.len) + ", " +
                   (IsFixedText(to.name) ? "true" : "false") + ", " + (b == "nchar" || b == "nvarchar" ? "true" : "false") + ")";
        // Money's text has two places (CONVERT's style 0).
        std::string r = from.ty == Ty::Money ? "CAST(round(" + sql + ", 2)::numeric(38,2) AS " + pg + ")"
                                             : "CAST(" + sql + " AS " + pg + ")";
        if (from.ty == Ty::Num && to.len > 0)
            r = "CAST(tsql.decimal_text(" + sql + ", " + std::to_string(to.len) + ") AS " + pg + ")";
        return Padded(r, to);
    }
    if (to.ty == Ty::DateTime && (PgType(to) == "tsql.datetime" || PgType(to) == "tsql.smalldatetime")) {
        // At a datetime's steps (a smalldatetime's: to the nearest minute
        // from there), within the type's years.
        const bool small = PgType(to) == "tsql.smalldatetime";
        // A text given as a parameter or written in the statement is read
        // here, by the rule a file reads texts with (an empty text is
        // 1900-01-01): the server meets a date-time constant that its plan
        // can use (an index's range, the rows it expects), not a text cast
        // again on every row. A text that is no date, or one before the
        // type's years, is left to the server's cast below, which refuses it.
        if (!small && from.ty == Ty::Text) {
            auto stamp = [](DateParts p, std::string& out) {
                if (!RoundToTicks(p) || p.y < kFirstDateTimeYear) return false;   // (refused below)
                char buf[40];
                std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%03d", p.y, p.mo, p.d, p.h, p.mi, p.s, p.ms);
                out = buf;
                return true;
            };
            DateParts p;
            std::string at;
            if (sql.size() > 7 && sql[0] == '$' && sql.compare(sql.size() - 6, 6, "::text") == 0) {
                const std::string number = sql.substr(1, sql.size() - 7);
                const size_t n = number.find_first_not_of("0123456789") == std::string::npos ? std::stoul(number) : 0;
                if (n > 0 && n <= binds.size() && !binds[n - 1].null && TextToDate(binds[n - 1].text, p) &&
                    stamp(p, at)) {
                    binds[n - 1].text = at;
                    return "$" + number + "::tsql.datetime";
                }
            } else if (sql.size() >= 2 && sql.front() == '\'' && sql.back() == '\'') {
                std::string text;
                for (size_t i = 1; i + 1 < sql.size(); ++i) {
                    text += sql[i];
                    if (sql[i] == '\'' && sql[i + 1] == '\'') ++i;
                }
                if (PgText(text) == sql && TextToDate(text, p) && stamp(p, at)) return PgText(at) + "::tsql.datetime";
            }
        }
        std::string x = "tsql.ticks(CAST(" + (from.ty == Ty::Text ? "tsql.blank_as(" + sql + ", '1900-01-01')" : sql) +
                        " AS timestamp))";
        if (small) x = "date_trunc('minute', " + x + " + interval '30 seconds')";
        else if (from.ty == Ty::DateTime) return x + "::tsql.datetime";
        DateParts first, last{9999, 12, 31, 23, 59, 59, 997};
        first.y = small ? kFirstSmallDateTimeYear : kFirstDateTimeYear;
        if (small) last = DateParts{kLastSmallDateTimeDay.y, kLastSmallDateTimeDay.mo, kLastSmallDateTimeDay.d, 23, 59};
        const std::string type = small ? "smalldatetime" : "datetime";
        const std::string words =
            from.ty == Ty::Text ? "The conversion of a varchar data type to a " + type + " data type resulted in an out-of-range value."
                                : "Arithmetic overflow error converting expression to data type " + type + ".";
        auto stamp = [](const DateParts& p) {
            char buf[48];
            std::snprintf(buf, sizeof buf, "timestamp '%04d-%02d-%02d %02d:%02d:%02d.%03d'", p.y, p.mo, p.d, p.h, p.mi, p.s, p.ms);
            return std::string(buf);
        };
        return "tsql.in_range(" + x + ", " + stamp(first) + ", " + stamp(last) + ", " +
               (from.ty == Ty::Text ? "242" : "8115") + ", " + PgText(words) + ")::" + PgType(to);
    }
    if (to.ty == Ty::Bit && from.ty == Ty::Text) return "tsql.bit_of(" + sql + ")::tsql.bit";
    if (to.ty == Ty::Bit) return "(CASE WHEN (" + sql + ") IS NULL THEN NULL WHEN (" + sql + ") <> 0 THEN 1 ELSE 0 END)::tsql.bit";
    return "CAST(" + sql + " AS " + PgType(to) + ")";
}

std::string Writer::Column(const Expr& e, SType& t) {
    const std::string& name = e.parts.back();
    // A name no table of the scope qualifies may be had by one of them only.
    auto search = [&](const std::vector<Source>& sources, bool qualified) -> std::string {
        std::string found;
        for (const Source& src : sources) {
            if (qualified && !IEquals(src.alias, e.parts[e.parts.size() - 2])) continue;
            std::string here;
            if (src.table) {
                if (const ServerColumn* c = src.table->Find(name)) {
                    if (found.empty()) t = c->type;
                    here = PgQuote(src.alias) + "." + PgQuote(c->name);
                    if (c->caseSensitive) caseSensitive.insert(here);
                    if (c->type.ty == Ty::Text) keyIndexed[here] |= c->keyIndexed;
                }
            } else {
                for (const auto& [n, ty] : src.cols)
                    if (IEquals(n, name)) {
                        if (found.empty()) t = ty;
                        here = PgQuote(src.alias) + "." + PgQuote(n);
                        if (src.keyed.count(n)) here += kKeyMark;
                        break;
                    }
            }
            if (here.empty()) continue;
            if (qualified) return here;
            if (!found.empty()) throw std::runtime_error("ambiguous column name: " + name);
            found = here;
        }
        return found;
    };
    const bool qualified = e.parts.size() >= 2;
    std::string r = search(scope, qualified);
    if (!r.empty()) return groupedColumns.count(r) ? QuickKey(r) : r;
    // (A subquery reads a grouped text of its outer query as that query's
    // aggregate: the server groups the key, not the column.)
    for (auto it = outer.rbegin(); r.empty() && it != outer.rend(); ++it) r = search(*it, qualified);
    if (!r.empty()) return groupedColumns.count(r) ? "min(" + r + ")" : r;
    throw std::runtime_error("no such column: " + name);
}

// Whether e is a text worked out cheaply and the same each time it is
// read: a column, a value, or a cut or a join of such texts. Its quick key
// reads it several times over and still costs less than its whole key.
bool IsCheapText(const Expr& e) {
    switch (e.k) {
    case EK::Column: case EK::Var: case EK::Param: case EK::Str: case EK::Num: case EK::Null: return true;
    case EK::Func: {
        static const std::set<std::string> cuts = {"LEFT", "RIGHT", "SUBSTRING", "LTRIM", "RTRIM", "UPPER", "LOWER"};
        if (e.over || !cuts.count(e.s)) return false;
        break;
    }
    case EK::Binary:
        if (e.s != "+") return false;
        for (const std::string& op : e.ops)
            if (op != "+") return false;
        break;
    default: return false;
    }
    for (const Expr& a : e.a)
        if (!IsCheapText(a)) return false;
    return true;
}

// Whether e is a text written out whose key is empty: '' or spaces alone.
bool IsBlankText(const Expr* e) {
    if (!e || e->k != EK::Str) return false;
    std::string_view t = e->s;
    constexpr std::string_view wide = "\u3000";
    for (;;) {
        if (!t.empty() && t.back() == ' ') t.remove_suffix(1);
        else if (t.size() >= wide.size() && t.substr(t.size() - wide.size()) == wide) t.remove_suffix(wide.size());
        else return t.empty();
    }
}

std::string Writer::Compare(const std::string& l, const SType& lt, const std::string& op, const std::string& r,
                            const SType& rt, const Expr* le, const Expr* re) {
    // A text meeting a number is read as that number's type.
    std::string a = l, b = r;
    if ((lt.IsNumeric() || lt.ty == Ty::DateTime) && rt.ty == Ty::Text) b = Cast(r, rt, lt);
    if ((rt.IsNumeric() || rt.ty == Ty::DateTime) && lt.ty == Ty::Text) a = Cast(l, lt, rt);
    // A number meeting a date-time is read as one.
    if (lt.ty == Ty::DateTime && rt.IsNumeric()) b = Cast(r, rt, lt);
    if (rt.ty == Ty::DateTime && lt.IsNumeric()) a = Cast(l, lt, rt);
    if ((lt.ty == Ty::Text || lt.ty == Ty::Null) && (rt.ty == Ty::Text || rt.ty == Ty::Null)) {
        const bool lcol = le && le->k == EK::Column, rcol = re && re->k == EK::Column;
        const bool lrule = le && le->k == EK::Collate, rrule = re && re->k == EK::Collate;
        // Trailing spaces do not count (a column's indexes are made on its
        // text so compared).
        // (Beside a text given a rule of its own, by COLLATE or by its
        // column, the other only drops its trailing spaces and takes that rule.)
        const bool ruled = lrule || rrule || (le && le->k == EK::Column && caseSensitive.count(l)) ||
                           (re && re->k == EK::Column && caseSensitive.count(r));
        // Beside a text of spaces alone (or none), whose key is empty, only
        // whether the other's key is empty counts: every text sorts after
        // the empty one. Writing out letters never empties a text nor fills
        // one, so the other's trailing spaces cut tell it, at a fraction of
        // the key's cost.
        if (!ruled && (IsBlankText(le) || IsBlankText(re)))
            return "((" + Trimmed(a) + ") COLLATE tsql.ci_as " + op + " " + Trimmed(b) + ")";
        // A column no index reads by key, and a text worked out cheaply from
        // such texts, are read by their quick key (the same key), which costs
        // less a row; a column an index reads keeps the key the index holds,
        // so that a look-up goes through it.
        const auto key = [&](const std::string& sql, const Expr* e) {
            const auto column = keyIndexed.find(sql);
            const bool quick = e && e->k == EK::Column ? column != keyIndexed.end() && !column->second
                                                       : e && IsCheapText(*e);
            return quick ? QuickKey(sql) : TextKey(sql);
        };
        if (!lrule && lt.ty == Ty::Text) a = ruled ? Trimmed(a) : key(a, le);
        if (!rrule && rt.ty == Ty::Text) b = ruled ? Trimmed(b) : key(b, re);
        // Texts neither of which is a column compare under the rule too.
        if (!lcol && !rcol && !lrule && !rrule) a = "(" + a + ") COLLATE tsql.ci_as";
    }
    return "(" + a + " " + op + " " + b + ")";
}

std::string Writer::Expr_(const Expr& e, SType& t) {
    switch (e.k) {
    case EK::Null: t = Simple(Ty::Null, ""); return "NULL";
    case EK::Num: {
        if (const std::string why = LiteralRefused(e.s); !why.empty()) throw std::runtime_error(why);
        t = LiteralType(e.s);
        if (t.ty == Ty::Float) return e.s + "::double precision";
        if (t.ty == Ty::Num) return e.s + "::" + PgType(t);
        return e.s;
    }
    case EK::Str: {
        t = Simple(Ty::Text, e.neg ? "nvarchar" : "varchar");
        t.len = int(std::max<size_t>(1, e.s.size()));
        return PgText(e.s);
    }
    case EK::Column: return Column(e, t);
    case EK::Var: {
        const std::string name = Lower(e.s);
        s.readSession_ = true;
        if (name == "@@rowcount") {
            t = Simple(Ty::Int, "int");
            return std::to_string(s.rowCount);
        }
        if (name == "@@trancount") {
            t = Simple(Ty::Int, "int");
            return std::to_string(s.TranCount());
        }
        if (name == "@@error") {
            t = Simple(Ty::Int, "int");
            return std::to_string(s.errorNumber);
        }
        if (name == "@@language") {
            t = Simple(Ty::Text, "nvarchar(128)");
            return PgText("简体中文");
        }
        if (name == "@@datefirst") {
            t = Simple(Ty::Int, "int");
            return "tsql.datefirst()";
        }
        if (written && name == "@@written") {
            t = written->type;
            return written->sql;
        }
        if (name == "@@identity") {
            t = Decimal(38, 0);
            return "lastval()::numeric(38,0)";
        }
        auto it = s.vars.find(name);
        if (it == s.vars.end()) throw std::runtime_error("Must declare the scalar variable \"" + e.s + "\".");
        t = it->second.type;
        return Bind(it->second.value, t);
    }
    case EK::Param: {
        const size_t at = size_t(e.paramIndex - 1);
        if (at >= s.positional.size()) throw std::runtime_error("No value given for one or more required parameters.");
        const Param& p = *s.positional[at];
        t = TypeOfValue(p.value);
        return Bind(p.value, t);
    }
    case EK::Unary: {
        SType at;
        const std::string a = Expr_(e.a[0], at);
        if (e.s == "NOT") {
            t = Simple(Ty::Bit, "bit");
            return "(NOT " + a + ")";
        }
        t = at;
        if (e.s == "~") return "(~" + a + ")";
        return "(" + e.s + a + ")";
    }
    case EK::Binary: {
        SType lt;
        std::string sql = Expr_(e.a[0], lt);
        for (size_t i = 1; i < e.a.size(); ++i) {
            const std::string& op = OpBefore(e, i);
            SType rt;
            const std::string r = Expr_(e.a[i], rt);
            if (op == "AND" || op == "OR") {
                sql = "(" + sql + " " + op + " " + r + ")";
                lt = Simple(Ty::Bit, "bit");
            } else if (IsComparison(op)) {
                sql = Compare(sql, lt, op, r, rt, i == 1 ? &e.a[0] : nullptr, &e.a[i]);
                lt = Simple(Ty::Bit, "bit");
            } else if (op == "+" && (lt.ty == Ty::Text || lt.ty == Ty::Null) && (rt.ty == Ty::Text || rt.ty == Ty::Null) &&
                       !(lt.ty == Ty::Null && rt.ty == Ty::Null)) {
                sql = "(" + sql + " || " + r + ")";
                lt = Simple(Ty::Text, "varchar");
                lt.len = -1;
            } else if (IsArithmetic(op)) {
                SType res = BinaryType(op, lt, rt);
                if (res.ty == Ty::Unknown && (lt.ty == Ty::Null || rt.ty == Ty::Null)) res = lt.ty == Ty::Null ? rt : lt;
                if (res.ty == Ty::DateTime && (op == "+" || op == "-")) {
                    // A date-time and a number of days; two date-times as days since 1900-01-01.
                    std::string sum;
                    if (lt.ty == Ty::DateTime && rt.ty == Ty::DateTime)
                        sum = op == "-" ? "(timestamp '1900-01-01' + ((" + sql + ")::timestamp - (" + r + ")::timestamp))"
                                        : "((" + sql + ")::timestamp + ((" + r + ")::timestamp - timestamp '1900-01-01'))";
                    else if (lt.ty == Ty::DateTime)
                        sum = "((" + sql + ")::timestamp " + op + " (" + r + ")::double precision * interval '1 day')";
                    else
                        sum = "((" + r + ")::timestamp + (" + sql + ")::double precision * interval '1 day')";
                    sql = "tsql.ticks(" + sum + ")::tsql.datetime";
                    lt = res;
                    continue;
                }
                if (res.ty == Ty::Unknown || res.ty == Ty::DateTime) Unsupported("The operator " + op + " on these types");
                std::string a = sql, b = r;
                if (lt.ty == Ty::Text) a = Cast(a, lt, res);
                if (rt.ty == Ty::Text) b = Cast(b, rt, res);
                if (res.ty == Ty::Num || res.ty == Ty::Money) {
                    const std::string pg = PgType(res);
                    if (op == "/") {
                        // A quotient is cut at its scale.
                        const int scale = res.ty == Ty::Money ? 4 : res.scale;
                        if (rounding.quotient == &e && res.ty == Ty::Num && rounding.places < scale) {
                            // (to be rounded at once: see Func's ROUND)
                            const std::string rounded = RoundedQuotient(a, lt, b, rt, rounding.places);
                            if (!rounded.empty()) {
                                sql = rounded;
                                lt = res;
                                continue;
                            }
                        }
                        const std::string cut = CutQuotient(a, lt, b, rt, scale);
                        sql = !cut.empty() ? cut + "::" + pg
                                           : "(div((" + a + ")::numeric * 1e" + std::to_string(scale) + ", (" + b +
                                                 ")::numeric) * 1e-" + std::to_string(scale) + ")::" + pg;
                    } else if (op == "%") {
                        sql = "mod((" + a + ")::numeric, (" + b + ")::numeric)::" + pg;
                    } else {
                        sql = "((" + a + ")::numeric " + op + " (" + b + ")::numeric)::" + pg;
                    }
                } else if (res.ty == Ty::Float) {
                    sql = "((" + a + ")::double precision " + op + " (" + b + ")::double precision)";
                } else if (res.ty == Ty::Bit) {
                    sql = "((" + a + ")::int " + op + " (" + b + ")::int)";
                    res = Simple(Ty::Int, "int");
                } else if (res.ty == Ty::Int && (BaseName(res.name) == "tinyint" || BaseName(res.name) == "smallint")) {
                    // Each step fails past the type's own range, naming the value.
                    sql = Cast("((" + a + ")::bigint " + op + " (" + b + ")::bigint)", Simple(Ty::Int, "bigint"), res);
                } else {
                    sql = "(" + a + " " + op + " " + b + ")";
                }
                lt = res;
            } else if (op == "&" || op == "|" || op == "^") {
                sql = "(" + sql + (op == "^" ? " # " : " " + op + " ") + r + ")";
                lt = Dominant(lt, rt);
            } else {
                Unsupported("The operator " + op);
            }
        }
        t = lt;
        return sql;
    }
    case EK::Func: return Func(e, t);
    case EK::Cast: {
        SType from;
        const std::string a = Expr_(e.a[0], from);
        if (e.s == "TRY") return TryCast(e, a, from, t);
        t = e.castTo;
        if (t.ty == Ty::Text && t.len == 0) t.len = 30;
        if (from.ty == Ty::Money && t.ty == Ty::Text) {
            // Money as text: two places (style 0), with thousands (1), or four places (2).
            std::string style = "0";
            if (e.a.size() > 1) {
                SType st;
                style = Expr_(e.a[1], st);
            }
            std::string text;
            if (style == "0") text = "round(" + a + ", 2)::numeric(38,2)::text";
            else if (style == "1") text = "to_char(round(" + a + ", 2), 'FM999,999,999,999,990.00')";
            else if (style == "2" || style == "126") text = "(" + a + ")::numeric(38,4)::text";
            else Unsupported("CONVERT style " + style);
            return Cast(text, Simple(Ty::Text, "varchar"), t);
        }
        if ((e.a.size() == 1 || (e.a[1].k == EK::Num && (e.a[1].s == "0" || e.a[1].s == "100"))) &&
            from.ty == Ty::DateTime && t.ty == Ty::Text) {
            // T-SQL's default text of a date-time: "Mar  1 2024 10:15AM".
            const std::string d = "(" + a + ")::timestamp";
            return Cast("(to_char(" + d + ", 'Mon') || ' ' || lpad(extract(day from " + d + ")::int::text, 2) || ' ' || "
                        "to_char(" + d + ", 'YYYY') || ' ' || lpad(to_char(" + d + ", 'FMHH12'), 2) || ':' || to_char(" +
                            d + ", 'MIAM'))",
                        Simple(Ty::Text, "varchar"), t);
        }
        if (e.a.size() > 1 && from.ty == Ty::Float && t.ty == Ty::Text) {
            // A float in style 1 or 2: 8 or 16 digits in scientific notation.
            SType st;
            const std::string style = Expr_(e.a[1], st);
            if (style == "1" || style == "2")
                return Cast("tsql.float_text(" + a + ", " + (style == "1" ? "8" : "16") + ")", Simple(Ty::Text, "varchar"), t);
        }
        if (e.a.size() > 1 && from.ty == Ty::Text && t.ty == Ty::DateTime) {
            // A text read in the order of days, months and years its style names
            // (the ISO styles read as CAST reads them).
            SType st;
            const std::string style = Expr_(e.a[1], st);
            static const std::map<std::string, std::string> styles = {
                {"101", "MM/DD/YYYY"}, {"102", "YYYY.MM.DD"}, {"103", "DD/MM/YYYY"}, {"104", "DD.MM.YYYY"},
                {"105", "DD-MM-YYYY"}, {"110", "MM-DD-YYYY"}, {"111", "YYYY/MM/DD"}, {"112", "YYYYMMDD"}};
            auto it = styles.find(style);
            if (it != styles.end())
                return Cast("to_timestamp(" + a + ", " + PgText(it->second) + ")::timestamp",
                            Simple(Ty::DateTime, "datetime"), t);
        }
        if (e.a.size() > 1 && from.ty == Ty::DateTime && t.ty == Ty::Text) {
            SType st;
            const std::string style = Expr_(e.a[1], st);
            if (style == "126" || style == "127")   // ISO 8601, the milliseconds when there are any
                return Cast("(to_char(" + a + ", 'YYYY-MM-DD\"T\"HH24:MI:SS') || CASE WHEN extract(milliseconds from (" +
                                a + ")::timestamp)::int % 1000 = 0 THEN '' ELSE to_char(" + a + ", '.MS') END)",
                            Simple(Ty::Text, "varchar"), t);
            static const std::map<std::string, std::string> styles = {
                {"120", "YYYY-MM-DD HH24:MI:SS"}, {"20", "YYYY-MM-DD HH24:MI:SS"}, {"23", "YYYY-MM-DD"},
                {"112", "YYYYMMDD"}, {"111", "YYYY/MM/DD"}, {"102", "YYYY.MM.DD"}, {"108", "HH24:MI:SS"},
                {"121", "YYYY-MM-DD HH24:MI:SS.MS"}, {"8", "HH24:MI:SS"}, {"101", "MM/DD/YYYY"},
                {"103", "DD/MM/YYYY"}, {"104", "DD.MM.YYYY"}, {"105", "DD-MM-YYYY"}, {"110", "MM-DD-YYYY"}};
            auto it = styles.find(style);
            if (it == styles.end()) Unsupported("CONVERT style " + style);
            return Cast("to_char(" + a + ", " + PgText(it->second) + ")", Simple(Ty::Text, "varchar"), t);
        }
        if (from.ty == Ty::Num && t.ty == Ty::Num && t.prec > 0 && t.prec - t.scale < from.prec - from.scale &&
            (e.a[0].k == EK::Num || e.a[0].k == EK::Column || e.a[0].k == EK::Var || e.a[0].k == EK::Param ||
             e.a[0].k == EK::Binary))
            // A value given fewer whole digits than it has is refused in T-SQL's words for a cast of a
            // decimal (only where the digits shrink, and of a value read as it is or a step's answer:
            // another expression's overflow is the server's own, the same error in the words for an
            // expression). The value, rounded to the type's places, is checked by a cast to as many
            // whole digits and kFitPlaces more places: a precision no T-SQL type has, which tells
            // this check's overflow apart from any other (MapError).
            return "CAST(CAST(round(" + a + ", " + std::to_string(t.scale) + ") AS numeric(" +
                   std::to_string(t.prec + kFitPlaces) + ", " + std::to_string(t.scale + kFitPlaces) + ")) AS " +
                   PgType(t) + ")";
        return Cast(a, from, t);
    }
    case EK::Case: {
        std::string sql = "CASE";
        size_t i = 0;
        // CASE x WHEN v: x = v as = compares them (texts under the rule, a
        // text meeting a number or a date-time read as one).
        SType ot;
        std::string operand;
        const size_t end = e.a.size() - (e.hasElse ? 1 : 0);
        if (e.hasOperand) {
            operand = Expr_(e.a[0], ot);
            i = 1;
        }
        std::vector<std::string> results;
        std::vector<SType> types;
        std::vector<std::string> whens;
        for (; i + 1 < end + 1 && i < end; i += 2) {
            if (e.hasOperand) {
                SType wt;
                const std::string v = Expr_(e.a[i], wt);
                whens.push_back(Compare(operand, ot, "=", v, wt, &e.a[0], &e.a[i]));
            } else {
                whens.push_back(Cond(e.a[i]));
            }
            SType rt;
            results.push_back(Expr_(e.a[i + 1], rt));
            types.push_back(rt);
        }
        std::string elseSql;
        SType elseType = Simple(Ty::Null, "");
        if (e.hasElse) elseSql = Expr_(e.a.back(), elseType);
        SType all = elseType;
        for (const SType& rt : types) all = Dominant(all, rt);
        t = all;
        auto result = [&](const std::string& r, const SType& rt) {
            if (rt.ty == Ty::Null || all.ty == Ty::Unknown || all.ty == Ty::Null || rt.ty == all.ty) {
                if ((all.ty == Ty::Num || all.ty == Ty::Money) && rt.ty != Ty::Null) return r + "::" + PgType(all);
                return r;
            }
            return Cast(r, rt, all);
        };
        for (size_t k = 0; k < whens.size(); ++k) sql += " WHEN " + whens[k] + " THEN " + result(results[k], types[k]);
        if (e.hasElse) sql += " ELSE " + result(elseSql, elseType);
        return sql + " END";
    }
    case EK::IsNull: {
        t = Simple(Ty::Bit, "bit");
        SType at;
        return "(" + Expr_(e.a[0], at) + (e.neg ? " IS NOT NULL)" : " IS NULL)");
    }
    case EK::Between: {
        t = Simple(Ty::Bit, "bit");
        SType a, lo, hi;
        const std::string x = Expr_(e.a[0], a);
        const std::string l = Expr_(e.a[1], lo), h = Expr_(e.a[2], hi);
        const std::string sql = "(" + Compare(x, a, ">=", l, lo, &e.a[0], &e.a[1]) + " AND " +
                                Compare(x, a, "<=", h, hi, &e.a[0], &e.a[2]) + ")";
        return e.neg ? "(NOT " + sql + ")" : sql;
    }
    case EK::In: {
        t = Simple(Ty::Bit, "bit");
        SType a;
        const std::string x = Expr_(e.a[0], a);
        std::string sql;
        if (e.q) {
            outer.push_back(scope);
            scope.clear();
            std::vector<ColHint> hints;
            std::string query = Query_(*e.q, &hints);
            scope = outer.back();
            outer.pop_back();
            // Texts met by their keys, as = meets them.
            std::string key = x;
            if (a.ty == Ty::Text && hints.size() == 1 && hints[0].type.ty == Ty::Text) {
                key = TextKey(x);
                query = "SELECT " + TextKey("q.v") + " FROM (" + query + ") AS q(v)";
            }
            return "(" + key + (e.neg ? " NOT IN (" : " IN (") + query + "))";
        }
        // A whole-number column among whole numbers is one look-up of the
        // list (one index scan, not one a value); anything else meets each
        // value as = does.
        bool list = e.a[0].k == EK::Column && a.ty == Ty::Int;
        std::string values;
        for (size_t i = 1; i < e.a.size(); ++i) {
            SType it;
            const std::string v = Expr_(e.a[i], it);
            const std::string eq = Compare(x, a, "=", v, it, &e.a[0], &e.a[i]);
            list = list && it.ty == Ty::Int && eq == "(" + x + " = " + v + ")";
            values += (values.empty() ? "" : ", ") + v;
            sql += (sql.empty() ? "" : " OR ") + eq;
        }
        if (list) return "(" + x + (e.neg ? " NOT IN (" : " IN (") + values + "))";
        return e.neg ? "(NOT (" + sql + "))" : "(" + sql + ")";
    }
    case EK::Like: {
        t = Simple(Ty::Bit, "bit");
        SType a, p;
        const std::string x = AsText(Expr_(e.a[0], a), a);
        const std::string pat = AsText(Expr_(e.a[1], p), p);
        bool padded = NonUnicodeText(e.a[0], a) && NonUnicodeText(e.a[1], p);
        std::string esc = "NULL";
        if (e.a.size() > 2) {
            SType et;
            esc = "tsql.fold(" + Expr_(e.a[2], et) + ")";
            padded = padded && NonUnicodeText(e.a[2], et);
        }
        // (Padded: the match expression may end in spaces the pattern lacks.)
        std::string regex = "tsql.like_regex(" + LikeFolded(pat) + ", " + esc + ")";
        if (padded) regex = "(left(" + regex + ", -1) || ' *$')";
        const std::string sql = "(" + LikeFolded(x) + " COLLATE \"C\" ~ " + regex + ")";
        return e.neg ? "(NOT " + sql + ")" : sql;
    }
    case EK::Exists: {
        t = Simple(Ty::Bit, "bit");
        outer.push_back(scope);
        scope.clear();
        const std::string sql = "EXISTS (" + Query_(*e.q, nullptr) + ")";
        scope = outer.back();
        outer.pop_back();
        return sql;
    }
    case EK::Subquery: {
        outer.push_back(scope);
        scope.clear();
        std::vector<ColHint> hints;
        const std::string sql = "(" + Query_(*e.q, &hints) + ")";
        scope = outer.back();
        outer.pop_back();
        t = hints.empty() ? SType{} : hints[0].type;
        return sql;
    }
    case EK::Collate: {
        SType at;
        const std::string a = Expr_(e.a[0], at);
        t = at;
        return "(" + a + " COLLATE " + PgCollation(e.s) + ")";
    }
    case EK::Default: return "DEFAULT";
    case EK::Star: Unsupported("* here");
    }
    Unsupported("This expression");
}

// The date part a DATEADD/DATEDIFF/DATEPART names, as PostgreSQL's extract names it.
std::string DatePart(const Expr& e) {
    const std::string w = Lower(e.k == EK::Column && !e.parts.empty() ? e.parts.back() : e.s);
    static const std::map<std::string, std::string> parts = {
        {"year", "year"},     {"yy", "year"},     {"yyyy", "year"},   {"quarter", "quarter"}, {"qq", "quarter"},
        {"q", "quarter"},     {"month", "month"}, {"mm", "month"},    {"m", "month"},         {"dayofyear", "doy"},
        {"dy", "doy"},        {"y", "doy"},       {"day", "day"},     {"dd", "day"},          {"d", "day"},
        {"week", "week"},     {"wk", "week"},     {"ww", "week"},     {"weekday", "weekday"}, {"dw", "weekday"},
        {"hour", "hour"},     {"hh", "hour"},     {"minute", "minute"}, {"mi", "minute"},     {"n", "minute"},
        {"second", "second"}, {"ss", "second"},   {"s", "second"},    {"millisecond", "millisecond"}, {"ms", "millisecond"},
        {"iso_week", "isoweek"}, {"isowk", "isoweek"}, {"isoww", "isoweek"}, {"microsecond", "microsecond"},
        {"mcs", "microsecond"}, {"nanosecond", "nanosecond"}, {"ns", "nanosecond"}};
    auto it = parts.find(w);
    if (it == parts.end()) throw std::runtime_error("Invalid date part '" + w + "'.");
    return it->second;
}

std::string Writer::Func(const Expr& e, SType& t) {
    const std::string& n = e.s;
    auto arg = [&](size_t i, SType& at) { return Expr_(e.a.at(i), at); };
    auto need = [&](size_t lo, size_t hi) {
        if (e.a.size() < lo || e.a.size() > hi)
            throw std::runtime_error("The " + n + " function requires " + std::to_string(lo) +
                                     (lo == hi ? "" : " to " + std::to_string(hi)) + " argument(s).");
    };
    if (const std::string misfit = WindowMisfit(e); !misfit.empty()) throw std::runtime_error(misfit);
    // A window: the rows it partitions and orders (texts as the rule sorts them).
    std::string over;
    if (e.over) {
        const Over& w = *e.over;
        over = " OVER (";
        for (size_t i = 0; i < w.partition.size(); ++i) {
            SType pt;
            over += (i ? ", " : "PARTITION BY ") + Expr_(w.partition[i], pt);
        }
        for (size_t i = 0; i < w.order.size(); ++i) {
            SType ot;
            const std::string x = Expr_(w.order[i].e, ot);
            over += (i ? ", " : w.partition.empty() ? "ORDER BY " : " ORDER BY ") + OrderKey(x, ot, w.order[i].desc);
        }
        if (!w.frame.empty()) over += " " + w.frame;
        over += ")";
    }
    if (e.over && (n == "ROW_NUMBER" || n == "RANK" || n == "DENSE_RANK" || n == "NTILE")) {
        need(n == "NTILE" ? 1 : 0, n == "NTILE" ? 1 : 0);
        t = Simple(Ty::Int, "bigint");
        SType at;
        return Lower(n) + "(" + (n == "NTILE" ? "(" + arg(0, at) + ")::int" : std::string()) + ")" + over;
    }
    if (e.over && (n == "LAG" || n == "LEAD" || n == "FIRST_VALUE" || n == "LAST_VALUE")) {
        const bool shift = n == "LAG" || n == "LEAD";
        need(1, shift ? 3 : 1);
        const std::string x = arg(0, t);
        std::string args = x;
        if (e.a.size() > 1) {
            SType kt;
            args += ", (" + arg(1, kt) + ")::int";
        }
        if (e.a.size() > 2) {
            // The default takes the value's type.
            SType dt;
            const std::string d = arg(2, dt);
            args += ", " + (dt.ty == t.ty || dt.ty == Ty::Null ? d + (t.ty == Ty::Num || t.ty == Ty::Money ? "::" + PgType(t) : "")
                                                                : Cast(d, dt, t));
        }
        return Lower(n) + "(" + args + ")" + over;
    }
    if (e.over && n != "COUNT" && n != "COUNT_BIG" && n != "SUM" && n != "MIN" && n != "MAX" && n != "AVG")
        Unsupported("The function " + n + " ... OVER");
    if (n == "COUNT" || n == "COUNT_BIG") {
        t = Simple(Ty::Int, n == "COUNT" ? "int" : "bigint");
        const std::string pg = "::" + PgType(t);
        if (e.a.empty() || e.a[0].k == EK::Star) return "(count(*)" + over + ")" + pg;
        SType at;
        const std::string x = arg(0, at);
        return std::string("(count(") + (e.distinct ? "DISTINCT " : "") +
               (e.distinct && at.ty == Ty::Text ? RuleKey(x, e.a[0]) : x) + ")" + over + ")" + pg;
    }
    if (n == "SUM" || n == "MIN" || n == "MAX" || n == "AVG") {
        need(1, 1);
        SType at;
        const std::string x = arg(0, at);
        const std::string a = std::string(e.distinct ? "DISTINCT " : "") + x;
        if (n == "MIN" || n == "MAX") {
            t = at;
            // Texts under the rule: the server's own MIN and MAX of padded
            // texts compare them without their trailing spaces and keep the
            // first of equal ones; the text itself comes back as it was
            // (the padded type's cast to a text would cut its spaces).
            if (at.ty == Ty::Text)
                return "textin(bpcharout(" + Lower(n) + "(" + (e.distinct ? "DISTINCT (" : "(") + x + ")::bpchar" +
                       (e.a[0].k == EK::Collate ? "" : " COLLATE tsql.ci_as") + ")" + over + "))";
            return Lower(n) + "(" + a + ")" + over;
        }
        NumberFunctionType(n, at, t);
        if (at.ty == Ty::Num || at.ty == Ty::Money) return "(" + Lower(n) + "(" + a + ")" + over + ")::" + PgType(t);
        if (at.ty == Ty::Int || at.ty == Ty::Bit) {
            if (n == "AVG") return "trunc(avg(" + a + ")" + over + ")::" + PgType(t);
            return "(sum(" + a + ")" + over + ")::" + PgType(t);
        }
        t = Simple(Ty::Float, "float");
        // (The server's own average of doubles keeps a sum of squares, which
        // overflows long before the sum does.)
        if (n == "AVG")
            return "((sum(" + a + ")" + over + ")::double precision / (count(" + a + ")" + over + "))";
        return "(" + Lower(n) + "(" + a + ")" + over + ")::double precision";
    }
    if (n == "ISNULL" || n == "COALESCE") {
        if (n == "ISNULL") need(2, 2);
        std::vector<std::string> parts;
        std::vector<SType> types;
        for (size_t i = 0; i < e.a.size(); ++i) {
            SType at;
            parts.push_back(arg(i, at));
            types.push_back(at);
        }
        SType all = types[0];
        if (n == "COALESCE")
            for (const SType& x : types) all = Dominant(all, x);
        else if (all.ty == Ty::Null)
            all = types[1];
        t = all;
        std::string sql = "COALESCE(";
        for (size_t i = 0; i < parts.size(); ++i) {
            if (i) sql += ", ";
            // ISNULL's replacement takes the first argument's type, cut to its length.
            if (n == "ISNULL" && i == 1 && all.ty == Ty::Text && all.len > 0 && types[1].ty == Ty::Text) {
                sql += Cast(parts[i], types[i], all);
                continue;
            }
            sql += types[i].ty == all.ty || types[i].ty == Ty::Null || all.ty == Ty::Unknown || all.ty == Ty::Null
                       ? (n == "ISNULL" && i > 0 ? Padded(parts[i], all) : parts[i])
                       : Cast(parts[i], types[i], all);
        }
        return sql + ")";
    }
    if (n == "IIF" || n == "CHOOSE") {
        // The CASE they stand for: its result the type of highest precedence.
        need(n == "IIF" ? 3 : 2, n == "IIF" ? 3 : 255);
        Expr c;
        c.k = EK::Case;
        c.pos = e.pos;
        if (n == "IIF") {
            c.a = e.a;
            c.hasElse = true;
        } else {
            c.hasOperand = true;
            c.a.push_back(e.a[0]);
            for (size_t i = 1; i < e.a.size(); ++i) {
                Expr k;
                k.k = EK::Num;
                k.s = std::to_string(i);
                c.a.push_back(k);
                c.a.push_back(e.a[i]);
            }
        }
        return Expr_(c, t);
    }
    if (n == "NULLIF") {
        need(2, 2);
        SType a, b;
        const std::string x = arg(0, a), y = arg(1, b);
        t = a;
        // Texts are alike as = finds them.
        if (a.ty == Ty::Text || b.ty == Ty::Text)
            return "(CASE WHEN " + Compare(x, a, "=", y, b, &e.a[0], &e.a[1]) + " THEN NULL ELSE " + x + " END)";
        return "NULLIF(" + x + ", " + y + ")";
    }
    if (n == "LEN") {
        need(1, 1);
        SType a;
        t = Simple(Ty::Int, "int");
        return "length(rtrim(" + Cast(arg(0, a), a, Simple(Ty::Text, "varchar")) + ", ' '))";
    }
    if (n == "UPPER" || n == "LOWER" || n == "LTRIM" || n == "RTRIM" || n == "REVERSE") {
        need(1, 1);
        SType a;
        std::string x = arg(0, a);
        if (a.ty != Ty::Text) x = Cast(x, a, Simple(Ty::Text, "varchar"));
        t = a.ty == Ty::Text ? a : Simple(Ty::Text, "varchar");
        if (n == "LTRIM" || n == "RTRIM") return Lower(n) + "(" + x + ", ' ')";
        if (n == "REVERSE") return "reverse(" + x + ")";
        return Lower(n) + "(" + x + " COLLATE \"und-x-icu\") COLLATE tsql.ci_as";
    }
    if (n == "LEFT" || n == "RIGHT") {
        need(2, 2);
        SType a, b;
        const std::string x = arg(0, a), k = arg(1, b);
        t = a.ty == Ty::Text ? a : Simple(Ty::Text, "varchar");
        return Lower(n) + "(" + (a.ty == Ty::Text ? x : Cast(x, a, t)) + ", tsql.length_arg(" + k + ", " +
               PgText(Lower(n)) + "))";
    }
    if (n == "SUBSTRING") {
        need(3, 3);
        SType a, b, c;
        const std::string x = arg(0, a), from = arg(1, b), len = arg(2, c);
        t = a;
        // T-SQL counts a start before the first character against the length.
        return "substr(" + x + ", greatest(" + from + ", 1), greatest(" + len + " + least(" + from + ", 1) - 1, 0))";
    }
    if (n == "CHARINDEX") {
        need(2, 3);
        SType a, b;
        const std::string what = AsText(arg(0, a), a), in = AsText(arg(1, b), b);
        t = Simple(Ty::Int, "int");
        if (e.a.size() == 3) {
            SType c;
            const std::string from = "greatest(" + arg(2, c) + ", 1)";
            return "(CASE WHEN strpos(substr(tsql.fold(" + in + ") COLLATE \"C\", " + from + "), tsql.fold(" + what +
                   ") COLLATE \"C\") = 0 THEN 0 ELSE strpos(substr(tsql.fold(" + in + ") COLLATE \"C\", " + from +
                   "), tsql.fold(" + what + ") COLLATE \"C\") + " + from + " - 1 END)";
        }
        // (PostgreSQL searches no text under a nondeterministic collation: the folded texts are compared as they
        // are, both sides under one rule whatever rule their own texts name, as UPPER's does.)
        return "strpos(tsql.fold(" + in + ") COLLATE \"C\", tsql.fold(" + what + ") COLLATE \"C\")";
    }
    if (n == "GETDATE") {
        t = Simple(Ty::DateTime, "datetime");
        return "localtimestamp(3)::tsql.datetime";
    }
    if (n == "ABS" || n == "FLOOR" || n == "CEILING" || n == "SIGN") {
        need(1, 1);
        SType a;
        const std::string x = arg(0, a);
        NumberFunctionType(n, a, t);
        const std::string f = n == "CEILING" ? "ceil" : Lower(n);
        return f + "(" + x + ")" + (t.ty == Ty::Num || t.ty == Ty::Money ? "::" + PgType(t) : "");
    }
    if (n == "ROUND") {
        need(2, 3);
        SType a, b;
        // A quotient rounded to a given number of places is rounded as the
        // server divides it, not cut at its scale first (the same value).
        const Expr& q = e.a[0];
        const bool places = e.a.size() == 2 && e.a[1].k == EK::Num && !e.a[1].s.empty() && e.a[1].s.size() <= 2 &&
                            e.a[1].s.find_first_not_of("0123456789") == std::string::npos;
        const Rounding outer = rounding;
        rounding = {};
        if (places && q.k == EK::Binary && q.a.size() == 2 && OpBefore(q, 1) == "/")
            rounding = {&q, std::stoi(e.a[1].s)};
        const std::string x = arg(0, a);
        rounding = outer;
        const std::string k = arg(1, b);
        NumberFunctionType(n, a, t);
        if (t.ty == Ty::Int && a.ty == Ty::Int) return "round(" + x + ", " + k + ")::" + PgType(t);
        if (e.a.size() == 3) {
            SType c;
            const std::string cut = arg(2, c);
            return "(CASE WHEN " + cut + " <> 0 THEN trunc((" + x + ")::numeric, " + k + ") ELSE round((" + x +
                   ")::numeric, " + k + ") END)::" + PgType(a);
        }
        if (a.ty == Ty::Float) return "round((" + x + ")::numeric, " + k + ")::double precision";
        return "round(" + x + ", " + k + ")" + (a.ty == Ty::Num || a.ty == Ty::Money ? "::" + PgType(a) : "");
    }
    if (n == "REPLACE") {
        need(3, 3);
        SType a, b, c;
        t = a;
        const std::string x = AsText(arg(0, a), a), y = AsText(arg(1, b), b), z = AsText(arg(2, c), c);
        t = a.ty == Ty::Text ? a : Simple(Ty::Text, "varchar");
        return "tsql.replace(" + x + ", " + y + ", " + z + ")";
    }
    if (n == "REPLICATE" || n == "SPACE") {
        need(n == "SPACE" ? 1 : 2, n == "SPACE" ? 1 : 2);
        SType a, b;
        if (n == "SPACE") {
            t = Simple(Ty::Text, "varchar");
            t.len = -1;
            return "repeat(' ', (" + arg(0, a) + ")::int)";
        }
        const std::string x = arg(0, a), k = arg(1, b);
        t = a.ty == Ty::Text ? a : Simple(Ty::Text, "varchar");
        t.len = -1;
        return "repeat(" + x + ", (" + k + ")::int)";
    }
    if (n == "STR") {
        need(1, 3);
        SType a, b, c;
        const std::string x = arg(0, a);
        t = Simple(Ty::Text, "varchar");
        t.len = -1;
        return "tsql.str((" + x + ")::double precision, " + (e.a.size() > 1 ? "(" + arg(1, b) + ")::int" : "10") + ", " +
               (e.a.size() > 2 ? "(" + arg(2, c) + ")::int" : "0") + ")";
    }
    if (n == "YEAR" || n == "MONTH" || n == "DAY") {
        need(1, 1);
        SType a;
        t = Simple(Ty::Int, "int");
        return "extract(" + Lower(n) + " from (" + arg(0, a) + ")::timestamp)::int";
    }
    if (n == "DATENAME") {
        need(2, 2);
        const std::string part = DatePart(e.a[0]);
        t = Simple(Ty::Text, "nvarchar");
        t.len = 30;
        // Names in the session's language, Simplified Chinese: a month is its
        // two-digit number there, a day 星期一 to 星期日.
        if (part == "weekday")
            return "(ARRAY['星期日', '星期一', '星期二', '星期三', '星期四', '星期五', '星期六'])[extract(dow from " +
                   DateValue(e.a[1], false) + ")::int + 1]";
        if (part == "month") return "to_char(" + DateValue(e.a[1], false) + ", 'MM')";
        Expr datepart = e;
        datepart.s = "DATEPART";
        SType it;
        return "(" + Func(datepart, it) + ")::text";
    }
    if (n == "DATEDIFF" || n == "DATEDIFF_BIG" || n == "DATEADD" || n == "DATEPART") {
        need(n == "DATEPART" ? 2 : 3, n == "DATEPART" ? 2 : 3);
        const std::string part = DatePart(e.a[0]);
        SType a, b;
        // A date argument as a datetime holds it (a text at T-SQL's steps;
        // DATEDIFF reads a text as a datetime2, its milliseconds as written).
        auto dateArg = [&](size_t i, SType& at) {
            return DateValue(e.a.at(i), n != "DATEPART" && n != "DATEADD", &at);
        };
        if (n == "DATEPART") {
            const std::string d = dateArg(1, a);
            t = Simple(Ty::Int, "int");
            // The weekday and the week count from the first day of the week (SET DATEFIRST).
            if (part == "weekday") return "tsql.weekday(" + d + ")";
            if (part == "week") return "tsql.week(" + d + ")";
            if (part == "isoweek") return "extract(week from " + d + ")::int";
            if (part == "millisecond") return "(extract(milliseconds from " + d + ")::int % 1000)";
            if (part == "microsecond") return "(extract(microseconds from " + d + ")::int % 1000000)";
            if (part == "nanosecond") return "(extract(microseconds from " + d + ")::int % 1000000 * 1000)";
            return "extract(" + part + " from " + d + ")::int";
        }
        if (n == "DATEADD") {
            const std::string k = arg(1, a);
            const std::string d = dateArg(2, b);
            t = b.ty == Ty::DateTime ? b : Simple(Ty::DateTime, "datetime");
            const std::string unit = part == "quarter" ? "3 months" : part == "week" ? "7 days" : "1 " + part;
            if (part == "weekday" || part == "doy") Unsupported("DATEADD(" + part + ", ...)");
            const std::string sum = "(" + d + " + trunc(" + k + ")::int * interval '" + unit + "')";
            if (PgType(t) != "tsql.datetime") return sum + "::" + PgType(t);
            // A datetime's years only.
            return "tsql.in_range(tsql.ticks(" + sum + "), timestamp '" + std::to_string(kFirstDateTimeYear) +
                   "-01-01', timestamp '9999-12-31 23:59:59.997', 517, " +
                   PgText("Adding a value to a 'datetime' column caused an overflow.") + ")::tsql.datetime";
        }
        const std::string from = dateArg(1, a), to = dateArg(2, b);
        t = Simple(Ty::Int, n == "DATEDIFF_BIG" ? "bigint" : "int");
        // A count past int's range is DATEDIFF's own error; DATEDIFF_BIG counts in a bigint.
        auto whole = [&](const std::string& c) {
            return n == "DATEDIFF_BIG" ? "(" + c + ")::bigint" : "tsql.datediff_int(" + c + ")";
        };
        auto months = [](const std::string& x) {
            return "(extract(year from " + x + ")::int * 12 + extract(month from " + x + ")::int)";
        };
        auto seconds = [&](const char* unit, const char* per) {
            return whole("(floor(extract(epoch from date_trunc('" + std::string(unit) + "', " + to +
                         ")) - extract(epoch from date_trunc('" + unit + "', " + from + ")))::bigint / " + per + ")");
        };
        // Parts finer than a second: the boundaries crossed, at the part's own step.
        auto fine = [&](const char* unit, const char* per) {
            return whole("round((extract(epoch from date_trunc('" + std::string(unit) + "', " + to +
                         ")) - extract(epoch from date_trunc('" + unit + "', " + from + "))) * " + per + ")");
        };
        if (part == "millisecond") return fine("milliseconds", "1000");
        if (part == "microsecond") return fine("microseconds", "1000000");
        if (part == "nanosecond") return fine("microseconds", "1000000000");
        // Weeks from Sunday to Sunday, whatever the first day of the week.
        if (part == "week")
            return whole("(floor((" + to + "::date - date '1900-01-07') / 7.0) - floor((" + from +
                         "::date - date '1900-01-07') / 7.0))");
        if (part == "year") return "(extract(year from " + to + ")::int - extract(year from " + from + ")::int)";
        if (part == "quarter")
            return "((extract(year from " + to + ")::int * 4 + extract(quarter from " + to + ")::int) - (extract(year from " +
                   from + ")::int * 4 + extract(quarter from " + from + ")::int))";
        if (part == "month") return "(" + months(to) + " - " + months(from) + ")";
        if (part == "day" || part == "doy") return "(" + to + "::date - " + from + "::date)";
        if (part == "hour") return seconds("hour", "3600");
        if (part == "minute") return seconds("minute", "60");
        if (part == "second") return seconds("second", "1");
        Unsupported("DATEDIFF(" + part + ", ...)");
    }
    if (n == "ERROR_MESSAGE" || n == "ERROR_NUMBER" || n == "ERROR_SEVERITY" || n == "ERROR_STATE" ||
        n == "ERROR_LINE" || n == "ERROR_PROCEDURE") {
        // The error a CATCH block handles; NULL outside one.
        need(0, 0);
        s.readSession_ = true;
        const SqlError* caught = s.catching.empty() ? nullptr : &s.catching.back();
        if (n == "ERROR_MESSAGE" || n == "ERROR_PROCEDURE") {
            t = Simple(Ty::Text, "nvarchar(4000)");
            t.len = 4000;
            if (!caught || n == "ERROR_PROCEDURE") return "NULL::text";
            return Bind(vb::Variant(caught->message), t);
        }
        t = Simple(Ty::Int, "int");
        if (!caught) return "NULL::int";
        const int v = n == "ERROR_NUMBER" ? ErrorNumber(*caught) : n == "ERROR_SEVERITY" ? 16 : n == "ERROR_STATE" ? caught->state : 1;
        return std::to_string(v);
    }
    if (n == "XACT_STATE") {
        // 1 in a transaction, -1 in one left uncommittable, 0 outside.
        need(0, 0);
        t = Simple(Ty::Int, "int");
        s.readSession_ = true;
        return std::to_string(s.TranCount() == 0 ? 0 : s.doomed ? -1 : 1);
    }
    if (n == "SCOPE_IDENTITY") {
        need(0, 0);
        // (No triggers write here: the session's last identity is its scope's.)
        t = Decimal(38, 0);
        return "lastval()::numeric(38,0)";
    }
    if (n == "OBJECTPROPERTY") {
        need(2, 2);
        SType a, b;
        t = Simple(Ty::Int, "int");
        return "tsql.objectproperty(" + arg(0, a) + ", " + arg(1, b) + ")";
    }
    // An object's name as written ("[dbo].[t]", "tempdb..#t") by its last part.
    auto objectName = [&](size_t i) {
        SType a;
        return "regexp_replace(" + arg(i, a) + ", '^.*[.]|[\\[\\]]', '', 'g')";
    };
    if (n == "OBJECT_ID") {
        need(1, 2);
        t = Simple(Ty::Int, "int");
        std::string type = "NULL";
        if (e.a.size() > 1) {
            SType b;
            type = arg(1, b);
        }
        return "(SELECT o.object_id FROM (" + Objects(true) + ") AS o WHERE lower(o.name) = lower(" + objectName(0) +
               ") AND (" + type + " IS NULL OR lower(o.type) = lower(rtrim(" + type + "))) LIMIT 1)";
    }
    if (n == "OBJECT_NAME" || n == "OBJECT_SCHEMA_NAME") {
        need(1, 2);
        SType a;
        t = Simple(Ty::Text, "nvarchar(128)");
        t.len = 128;
        const std::string name = "(SELECT o.name FROM (" + Objects(true) + ") AS o WHERE o.object_id = " + arg(0, a) +
                                 " LIMIT 1)";
        // The account set's objects all belong to dbo, schema 1.
        if (n == "OBJECT_SCHEMA_NAME") return "(CASE WHEN " + name + " IS NOT NULL THEN 'dbo' END)";
        return name;
    }
    if (n == "COL_NAME") {
        need(2, 2);
        SType a, b;
        t = Simple(Ty::Text, "nvarchar(128)");
        t.len = 128;
        return "(SELECT z.name FROM (SELECT a.attname::text AS name, row_number() OVER (ORDER BY a.attnum) AS k FROM "
               "pg_attribute a WHERE a.attrelid = (" + arg(0, a) + ")::oid AND a.attnum > 0 AND NOT a.attisdropped) "
               "AS z WHERE z.k = " + arg(1, b) + ")";
    }
    if (n == "SCHEMA_ID") {
        need(0, 1);
        SType a;
        t = Simple(Ty::Int, "int");
        return e.a.empty() ? "1" : "(CASE WHEN (" + arg(0, a) + ") COLLATE tsql.ci_as = 'dbo' THEN 1 END)";
    }
    if (n == "SCHEMA_NAME") {
        need(0, 1);
        SType a;
        t = Simple(Ty::Text, "nvarchar(128)");
        t.len = 128;
        return e.a.empty() ? "'dbo'::text" : "(CASE WHEN " + arg(0, a) + " = 1 THEN 'dbo' END)";
    }
    if (n == "COL_LENGTH") {
        need(2, 2);
        SType b;
        t = Simple(Ty::Int, "int");
        return "(SELECT u.length::int FROM (" + CatalogColumns() + ") AS u WHERE lower(u.table_name) = lower(" +
               objectName(0) + ") AND lower(u.name) = lower(" + arg(1, b) + ") LIMIT 1)";
    }
    if (n == "IDENT_CURRENT") {
        // The last value the table's identity gave out; its seed before the first.
        need(1, 1);
        t = Simple(Ty::Int, "bigint");
        return "(SELECT coalesce(q.last_value, q.start_value) FROM pg_class c JOIN pg_attribute a ON a.attrelid = "
               "c.oid AND a.attidentity <> '' JOIN pg_sequences q ON format('%I.%I', q.schemaname, q.sequencename)"
               "::regclass = pg_get_serial_sequence(format('%I.%I', c.relnamespace::regnamespace, c.relname), "
               "a.attname)::regclass WHERE lower(c.relname) = lower(" + objectName(0) + ") AND (c.relnamespace = "
               "current_schema()::regnamespace OR c.relnamespace = pg_my_temp_schema()) LIMIT 1)";
    }
    if (std::string out; Builtin(e, t, out)) return out;
    if (!IsBuiltinFunction(n)) throw std::runtime_error("no such function: " + Lower(n));
    Unsupported("The function " + n);
}

// ---------------------------------------------------------------- the catalog

// Values bound as one text array ($n::text[]), NULL where there is none.
std::string Writer::TextArray(const std::vector<std::optional<std::string>>& values) {
    std::string a = "{";
    for (size_t i = 0; i < values.size(); ++i) {
        if (i) a += ',';
        if (!values[i]) {
            a += "NULL";
            continue;
        }
        a += '"';
        for (char c : *values[i]) {
            if (c == '"' || c == '\\') a += '\\';
            a += c;
        }
        a += '"';
    }
    binds.push_back(Bound{false, a + "}"});
    return "$" + std::to_string(binds.size()) + "::text[]";
}

// The objects the catalog names (name, object_id, type): the database's
// tables and views, the session's temporary tables where asked, and the
// native procedures (numbered as a file numbers them).
std::string Writer::Objects(bool temp) {
    return "SELECT c.relname::text AS name, c.oid::int AS object_id, (CASE c.relkind WHEN 'v' THEN 'V' ELSE 'U' END) "
           "AS type FROM pg_class c WHERE c.relkind IN ('r', 'v', 'p') AND (c.relnamespace = "
           "current_schema()::regnamespace" + std::string(temp ? " OR c.relnamespace = pg_my_temp_schema()" : "") +
           ") UNION ALL SELECT p.name, p.id::int, 'P' FROM " + Procedures();
}

// The native procedures (name, id) as a table.
std::string Writer::Procedures() {
    std::vector<std::optional<std::string>> names, ids;
    for (const std::string& p : ProcedureNames()) {
        names.emplace_back(p);
        ids.emplace_back(std::to_string(ObjectIdOf(p)));
    }
    return "unnest(" + TextArray(names) + ", " + TextArray(ids) + ") AS p(name, id)";
}

// Every column of the database's tables and views with T-SQL's figures of
// its declared type, decided as a file decides them.
std::string Writer::CatalogColumns() {
    std::vector<std::optional<std::string>> v[14];
    auto num = [](std::optional<int> x) { return x ? std::optional<std::string>(std::to_string(*x)) : std::nullopt; };
    s.readSession_ = true;
    for (const PgSession::CatalogColumn& c : s.CatalogColumnList()) {
        v[0].emplace_back(c.tableId);
        v[1].emplace_back(c.table);
        v[2].emplace_back(c.name);
        v[3].emplace_back(std::to_string(c.position));
        v[4].emplace_back(BaseName(c.decl));
        v[5].emplace_back(std::to_string(XType(c.decl)));
        v[6].emplace_back(std::to_string(ColLength(c.decl)));
        for (int k = 1; k <= 6; ++k) v[6 + k].push_back(num(TypeFigure(c.decl, k)));
        v[13].emplace_back(std::string(c.notNull ? "0" : "1") + (c.identity ? "1" : "0") +
                           (c.hasDefault ? c.def : std::string()));
    }
    std::string sql = "SELECT * FROM unnest(";
    for (int k = 0; k < 14; ++k) sql += (k ? ", " : "") + TextArray(v[k]);
    return sql + ") AS u(table_id, table_name, name, position, data_type, xtype, length, f1, f2, f3, f4, f5, f6, flags)";
}

// The SQL of a catalog view, with the columns view (its shape) names.
std::string Writer::Catalog(const TableSchema& view, bool info) {
    const std::string& n = view.name;
    const std::string text = " COLLATE tsql.ci_as";
    if (info && n == "columns")
        return "SELECT 'main'::text AS \"TABLE_CATALOG\", 'dbo'::text AS \"TABLE_SCHEMA\", u.table_name" + text +
               " AS \"TABLE_NAME\", u.name" + text + " AS \"COLUMN_NAME\", u.position::int AS \"ORDINAL_POSITION\", "
               "nullif(substr(u.flags, 3), '') AS \"COLUMN_DEFAULT\", (CASE WHEN substr(u.flags, 1, 1) = '0' THEN 'NO' ELSE 'YES' END) "
               "AS \"IS_NULLABLE\", u.data_type" + text + " AS \"DATA_TYPE\", u.f1::int AS \"CHARACTER_MAXIMUM_LENGTH\", "
               "u.f2::int AS \"CHARACTER_OCTET_LENGTH\", u.f3::smallint AS \"NUMERIC_PRECISION\", u.f4::smallint AS "
               "\"NUMERIC_PRECISION_RADIX\", u.f5::int AS \"NUMERIC_SCALE\", u.f6::smallint AS \"DATETIME_PRECISION\" FROM (" +
               CatalogColumns() + ") AS u";
    if (info) {
        const std::string where = n == "views" ? "c.relkind = 'v'" : "c.relkind IN ('r', 'v', 'p')";
        return "SELECT 'main'::text AS \"TABLE_CATALOG\", 'dbo'::text AS \"TABLE_SCHEMA\", c.relname::text" + text +
               " AS \"TABLE_NAME\", " +
               (n == "views" ? "pg_get_viewdef(c.oid) AS \"VIEW_DEFINITION\", 'NONE'::text AS \"CHECK_OPTION\", 'NO'::text AS "
                               "\"IS_UPDATABLE\""
                             : "(CASE c.relkind WHEN 'v' THEN 'VIEW' ELSE 'BASE TABLE' END) AS \"TABLE_TYPE\"") +
               " FROM pg_class c WHERE " + where + " AND c.relnamespace = current_schema()::regnamespace";
    }
    if (n == "columns")
        return "SELECT u.table_id::int AS object_id, u.name" + text + " AS name, u.position::int AS column_id, "
               "u.xtype::smallint AS system_type_id, u.xtype::int AS user_type_id, u.length::smallint AS max_length, "
               "coalesce(u.f3, '0')::smallint AS precision, coalesce(u.f5, '0')::smallint AS scale, "
               "(substr(u.flags, 1, 1))::smallint AS is_nullable, substr(u.flags, 2, 1)::smallint AS is_identity, "
               "0::smallint AS is_computed, 0 AS default_object_id FROM (" + CatalogColumns() + ") AS u";
    if (n == "schemas")
        return "SELECT s.name" + text + " AS name, s.id AS schema_id, s.id AS principal_id FROM (VALUES ('dbo', 1), "
               "('guest', 2), ('INFORMATION_SCHEMA', 3), ('sys', 4)) AS s(name, id)";
    if (n == "indexes")
        // (The indexes a key or a unique constraint of a table's own makes for
        // itself are not listed; a key added to it later is.)
        return "SELECT i.indrelid::int AS object_id, ic.relname::text" + text + " AS name, (row_number() OVER "
               "(PARTITION BY i.indrelid ORDER BY i.indexrelid) + 1)::int AS index_id, 2::smallint AS type, "
               "'NONCLUSTERED'::text AS type_desc, i.indisunique::int::smallint AS is_unique, 0::smallint AS is_primary_key, "
               "0::smallint AS is_unique_constraint FROM pg_index i JOIN pg_class ic ON ic.oid = i.indexrelid JOIN "
               "pg_class t ON t.oid = i.indrelid WHERE t.relnamespace = current_schema()::regnamespace AND (NOT EXISTS "
               "(SELECT 1 FROM pg_constraint k WHERE k.conindid = i.indexrelid) OR obj_description(i.indexrelid, "
               "'pg_class') = 'added') AND obj_description(i.indexrelid, 'pg_class') IS DISTINCT FROM 'key'";
    const std::string which = n == "tables" ? " WHERE o.type = 'U'" : n == "views" ? " WHERE o.type = 'V'"
                              : n == "procedures" ? " WHERE o.type = 'P'" : "";
    return "SELECT o.name" + text + " AS name, o.object_id, NULL::int AS principal_id, 1 AS schema_id, 0 AS "
           "parent_object_id, o.type::char(2)" + text + " AS type, (CASE o.type WHEN 'U' THEN 'USER_TABLE' WHEN 'V' THEN "
           "'VIEW' ELSE 'SQL_STORED_PROCEDURE' END)" + text + " AS type_desc, NULL::timestamp(3) AS create_date, "
           "NULL::timestamp(3) AS modify_date, 0::smallint AS is_ms_shipped, 0::smallint AS is_published, "
           "0::smallint AS is_schema_published FROM (" + Objects(false) + ") AS o" + which;
}

SType Writer::TypeOnly(const Expr& e) {
    std::vector<Bound> none;
    Writer w(s, none);
    w.scope = scope;
    w.outer = outer;
    w.ctes = ctes;
    SType t;
    w.Expr_(e, t);
    return t;
}

// A conversion written as CAST (e) writes it, over a value already written.
Expr Over(const Expr& e, const Writer::Written& w, Writer& writer) {
    Expr c = e;
    Expr value;
    value.k = EK::Var;
    value.s = "@@written";
    c.a[0] = value;
    writer.written = &w;
    return c;
}

// A value as the text CONVERT to varchar without a style makes of it.
std::string Writer::AsText(const Expr& e, SType* type) {
    Written w;
    w.sql = Expr_(e, w.type);
    if (type) *type = w.type;
    if (w.type.ty == Ty::Text || w.type.ty == Ty::Null || w.type.ty == Ty::Unknown) return w.sql;
    Expr c;
    c.k = EK::Cast;
    c.castTo = Simple(Ty::Text, "varchar");
    c.castTo.len = -1;
    c.a.push_back(e);
    const Written* saved = written;
    const Expr over = Over(c, w, *this);
    SType t;
    const std::string r = Expr_(over, t);
    written = saved;
    return r;
}

// A call the file's own routine answers (FORMAT and its cultures, and the
// like): worked out here before the statement is sent, its value bound.
std::string Writer::Evaluated(const Expr& e, const char* fn, const std::vector<const Expr*>& args,
                              const std::string& tail, const SType& result) {
    bool constant = true;
    for (const Expr* a : args) constant = constant && ReadsNoTable(*a);
    if (!constant && item == &e) {
        // A select item over a table's values: worked out as its rows come.
        ClientColumn c;
        c.item = itemColumn;
        c.fn = fn;
        c.tail = tail;
        c.result = result;
        item = nullptr;
        for (const Expr* a : args) {
            SType at;
            clientArgs.push_back("(" + Expr_(*a, at) + ")::text");
            c.types.push_back(at);
        }
        c.first = clientArgs.size() - args.size();   // (counted from the statement's own columns)
        clientColumns.push_back(std::move(c));
        return "NULL::text";
    }
    s.readSession_ = true;
    const std::optional<std::string> v = s.Evaluate(fn, args, tail);
    return Bind(v ? vb::Variant(*v) : vb::Variant::Null(), result);
}

// TRY_CAST and TRY_CONVERT: the conversion CAST writes, run over the value
// where a failure gives NULL.
std::string Writer::TryCast(const Expr& e, const std::string& a, const SType& from, SType& t) {
    std::vector<Bound> none;
    Writer w(s, none);
    Written value;
    value.type = from;
    std::string pg = from.ty == Ty::Null || from.ty == Ty::Unknown ? "text" : PgType(from);
    value.sql = "$1::" + pg.substr(0, pg.find(" COLLATE"));
    Expr plain = Over(e, value, w);
    plain.s.clear();
    const std::string q = w.Expr_(plain, t);
    if (!none.empty()) Unsupported("TRY_CONVERT with this style");
    pg = PgType(t);
    return "tsql.try(" + PgText("SELECT (" + q + ")::text") + ", (" + a + ")::text)::" + pg.substr(0, pg.find(" COLLATE"));
}

// FOR XML PATH: the rows as one text, each value in an element of its
// column's name (none for a column without one or named text()), each row
// in one of the path's name; with value('.') the text alone.
std::string Writer::ForXml(const Query& q, std::vector<ColHint>* hints) {
    Query plain = q;
    plain.forXmlPath = false;
    std::vector<ColHint> cols;
    const std::string inner = Query_(plain, &cols);
    SType text = Simple(Ty::Text, "varchar");
    text.len = -1;
    std::string names, row;
    for (size_t i = 0; i < cols.size(); ++i) {
        const std::string c = "c" + std::to_string(i + 1);
        names += (i ? ", " : "") + c;
        const Ty ty = cols[i].type.ty;
        std::string v = ty == Ty::Text || ty == Ty::Null || ty == Ty::Unknown ? c : Cast(c, cols[i].type, text);
        if (!q.xmlText) v = "tsql.xml_escape(" + v + ")";
        const std::string name = cols[i].named && !cols[i].star ? cols[i].name : std::string();
        if (!name.empty() && name != "text()" && !q.xmlText)
            v = PgText("<" + name + ">") + " || " + v + " || " + PgText("</" + name + ">");
        row += (row.empty() ? "" : " || ") + ("coalesce(" + v + ", '')");
    }
    if (!q.xmlRow.empty() && !q.xmlText) row = PgText("<" + q.xmlRow + ">") + " || " + row + " || " + PgText("</" + q.xmlRow + ">");
    if (hints) {
        ColHint h;
        h.named = false;
        h.type = Simple(Ty::Text, "nvarchar");
        h.type.len = -1;
        hints->assign(1, h);
    }
    return "SELECT string_agg(" + row + ", '') FROM (" + inner + ") AS " + PgQuote("xml") + " (" + names + ")";
}

// The built-in functions of later T-SQL versions.
bool Writer::Builtin(const Expr& e, SType& t, std::string& out) {
    const std::string& n = e.s;
    auto need = [&](size_t lo, size_t hi) {
        if (e.a.size() < lo || e.a.size() > hi)
            throw std::runtime_error("The " + Lower(n) + " function requires " + std::to_string(lo) +
                                     (lo == hi ? "" : " to " + std::to_string(hi)) + " argument(s).");
    };
    auto arg = [&](size_t i) {
        SType at;
        return Expr_(e.a.at(i), at);
    };
    auto all = [&](size_t from) {
        std::vector<const Expr*> args;
        for (size_t i = from; i < e.a.size(); ++i) args.push_back(&e.a[i]);
        return args;
    };
    auto text = [](const char* name, int len) {
        SType r = Simple(Ty::Text, name);
        r.len = len;
        return r;
    };
    if (n == "CONCAT" || n == "CONCAT_WS") {
        need(n == "CONCAT" ? 2 : 3, 254);
        t = text("varchar", -1);
        for (size_t i = 0; i < e.a.size(); ++i) {
            const std::string x = AsText(e.a[i]);
            out += n == "CONCAT" ? (i ? " || " : "(") + ("coalesce(" + x + ", '')") : (i ? ", " : "concat_ws(") + x;
        }
        out += ")";
        return true;
    }
    if (n == "STRING_AGG") {
        need(2, 2);
        t = text("varchar", -1);
        out = "string_agg(" + AsText(e.a[0]) + ", " + AsText(e.a[1]) + ")";
        return true;
    }
    if (n == "STUFF") {
        need(4, 4);
        SType first;
        const std::string x = AsText(e.a[0], &first);
        t = first.ty == Ty::Text ? first : text("varchar", -1);
        t.len = -1;
        out = "tsql.stuff(" + x + ", (" + arg(1) + ")::bigint, (" + arg(2) + ")::bigint, " + AsText(e.a[3]) + ")";
        return true;
    }
    if (n == "EOMONTH") {
        need(1, 2);
        t = Simple(Ty::DateTime, "date");
        out = "tsql.eomonth(" + DateValue(e.a[0], false) + (e.a.size() > 1 ? ", (" + arg(1) + ")::bigint" : "") + ")";
        return true;
    }
    if (n == "DATEFROMPARTS" || n == "DATETIMEFROMPARTS") {
        const bool date = n == "DATEFROMPARTS";
        need(date ? 3 : 7, date ? 3 : 7);
        out = std::string("tsql.fromparts('") + (date ? "date" : "datetime") + "'";
        for (size_t i = 0; i < e.a.size(); ++i) out += ", (" + arg(i) + ")::bigint";
        out += ")";
        t = Simple(Ty::DateTime, date ? "date" : "datetime");
        out = date ? out + "::date" : "tsql.ticks(" + out + ")::tsql.datetime";
        return true;
    }
    if (n == "CHAR" || n == "NCHAR") {
        need(1, 1);
        t = text(n == "CHAR" ? "char(1)" : "nchar(1)", 1);
        out = "chr((" + arg(0) + ")::int)";
        return true;
    }
    if (n == "ASCII" || n == "UNICODE") {
        need(1, 1);
        t = Simple(Ty::Int, "int");
        out = "ascii(" + AsText(e.a[0]) + ")";
        return true;
    }
    if (n == "SQUARE") {
        need(1, 1);
        t = Simple(Ty::Float, "float");
        out = "power((" + arg(0) + ")::double precision, 2)";
        return true;
    }
    if (n == "DATALENGTH") {
        need(1, 1);
        SType at;
        const std::string x = Expr_(e.a[0], at);
        const std::string kind = DataLengthOf(at, e.a[0]);
        t = Simple(Ty::Int, "int");
        if (kind == "n" || kind == "v") out = "tsql.datalength(" + x + ", " + (kind == "n" ? "true" : "false") + ")";
        else if (!kind.empty()) out = "(CASE WHEN (" + x + ") IS NULL THEN NULL ELSE " + kind + " END)";
        else out = "octet_length((" + x + ")::bytea)";
        return true;
    }
    if (n == "POWER") {
        need(2, 2);
        SType at;
        const std::string x = Expr_(e.a[0], at);
        t = PowerType(at);
        const std::string p = "power((" + x + ")::double precision, (" + arg(1) + ")::double precision)";
        if (t.ty == Ty::Int) out = "trunc(" + p + ")::" + PgType(t);
        else if (t.ty == Ty::Num || t.ty == Ty::Money)
            out = "round((" + p + ")::numeric, " + std::to_string(t.ty == Ty::Money ? 4 : t.scale) + ")::" + PgType(t);
        else out = p;
        return true;
    }
    if (n == "ISNUMERIC" && e.a.size() == 1 && !ReadsNoTable(e.a[0]) && item != &e) {
        // Over a table's values in a condition, the server works it out (tsql.isnumeric).
        SType at;
        const std::string x = Expr_(e.a[0], at);
        t = Simple(Ty::Int, "int");
        out = at.IsNumeric() ? "(CASE WHEN (" + x + ") IS NULL THEN 0 ELSE 1 END)" : "tsql.isnumeric((" + x + ")::text)";
        return true;
    }
    // The file's routines (over values that are the same for every row, or
    // row by row as a select item).
    static const struct {
        const char* name;
        const char* fn;
        size_t lo, hi;
        Ty ty;
        const char* type;
        int len;
    } routines[] = {{"QUOTENAME", "tsql_quotename", 1, 2, Ty::Text, "nvarchar", 258},
                    {"PARSENAME", "tsql_parsename", 2, 2, Ty::Text, "nvarchar(128)", 128},
                    {"ISNUMERIC", "tsql_isnumeric", 1, 1, Ty::Int, "int", 0}};
    for (const auto& r : routines) {
        if (n != r.name) continue;
        need(r.lo, r.hi);
        t = Simple(r.ty, r.type);
        t.len = r.len;
        out = Evaluated(e, r.fn, all(0), "", t);
        return true;
    }
    if (n == "FORMAT") {
        need(2, 3);
        const SType at = TypeOnly(e.a[0]);
        const std::string kind = FormatKind(at);
        if (kind.empty()) throw std::runtime_error(FormatTypeError(at));
        t = text("nvarchar", -1);
        out = Evaluated(e, "tsql_format", all(0), ", " + PgText(kind), t);
        return true;
    }
    return false;
}

// A date argument: a text literal read as T-SQL reads it (exact: its
// milliseconds as written, as a datetime2; else at a datetime's ticks),
// any other value converted to a datetime.
std::string Writer::DateValue(const Expr& a, bool exact, SType* type) {
    DateParts p;
    if (type) *type = Simple(Ty::DateTime, "datetime");
    if (a.k == EK::Str && ParseDate(a.s, p, nullptr, exact)) return "timestamp " + PgText(FormatDate(p));
    SType at;
    const std::string x = Expr_(a, at);
    if (type && at.ty == Ty::DateTime) *type = at;
    return "(" + (at.ty == Ty::DateTime ? x : Cast(x, at, Simple(Ty::DateTime, "datetime"))) + ")::timestamp";
}

// ---------------------------------------------------------------- queries

std::string Writer::From(const TableRef& r) {
    switch (r.kind) {
    case TableRef::Table: {
        if (r.function) {
            // STRING_SPLIT(text, separator [, 1]): a row for each piece (empty
            // ones too); with the third argument 1 each piece has its ordinal.
            if (!IEquals(r.name.back(), "string_split")) Unsupported("A table-valued function");
            if (r.args.size() < 2 || r.args.size() > 3)
                throw std::runtime_error("The STRING_SPLIT function requires 2 or 3 argument(s).");
            SType at, st;
            const std::string text = Expr_(r.args[0], at), sep = Expr_(r.args[1], st);
            const bool ordinal = r.args.size() == 3 && r.args[2].k == EK::Num && r.args[2].s == "1";
            Source src;
            src.alias = r.alias.empty() ? "string_split" : r.alias;
            SType piece = Simple(Ty::Text, "nvarchar(4000)");
            piece.len = 4000;
            src.cols.emplace_back("value", piece);
            if (ordinal) src.cols.emplace_back("ordinal", Simple(Ty::Int, "bigint"));
            scope.push_back(src);
            return std::string("(SELECT u.value COLLATE tsql.ci_as AS value") + (ordinal ? ", u.ordinal" : "") +
                   " FROM unnest(CASE WHEN length(" + sep + ") = 1 THEN string_to_array((" + text + ") COLLATE \"C\", (" +
                   sep + ") COLLATE \"C\") END) WITH ORDINALITY AS u(value, ordinal)) AS " + PgQuote(src.alias);
        }
        const TableSchema* info = InfoSchema(r.name);
        if (const TableSchema* view = info ? info : SysCatalog(r.name)) {
            Source src;
            src.alias = r.alias.empty() ? r.name.back() : r.alias;
            for (const ColumnSchema& c : view->cols) src.cols.emplace_back(c.name, c.type);
            const std::string sql = "(" + Catalog(*view, info != nullptr) + ") AS " + PgQuote(src.alias);
            scope.push_back(src);
            return sql;
        }
        const std::string& name = r.name.back();
        if (r.name.size() == 1)
            for (auto it = ctes.rbegin(); it != ctes.rend(); ++it)
                if (IEquals(it->name, name)) {
                    Source src;
                    src.alias = r.alias.empty() ? it->name : r.alias;
                    src.cols = it->cols;
                    scope.push_back(src);
                    return PgQuote(it->sqlName) + " AS " + PgQuote(src.alias);
                }
        const ServerTable* t = s.Table(name);
        if (!t) throw std::runtime_error("no such table: " + name);
        if (t->schema == "tsql" && IEquals(t->name, "sysobjects")) {
            // sysobjects lists the native procedures too.
            Source src;
            src.alias = r.alias.empty() ? t->name : r.alias;
            for (const ServerColumn& c : t->cols) src.cols.emplace_back(c.name, c.type);
            const std::string sql = "(SELECT o.id, o.name, o.xtype, o.type, o.uid, o.parent_obj, o.crdate FROM "
                                    "tsql.sysobjects AS o UNION ALL SELECT p.id::int, p.name::varchar(128) COLLATE "
                                    "tsql.ci_as, 'P'::varchar(2), 'P'::varchar(2), 1, 0, NULL::timestamp(3) FROM " +
                                    Procedures() + ") AS " + PgQuote(src.alias);
            scope.push_back(src);
            return sql;
        }
        Source src;
        src.alias = r.alias.empty() ? t->name : r.alias;
        src.table = t;
        scope.push_back(src);
        return t->Sql() + " AS " + PgQuote(src.alias);
    }
    case TableRef::Derived: {
        outer.push_back(scope);
        scope.clear();
        std::vector<ColHint> hints;
        const std::string sql = Query_(*r.sub, &hints);
        scope = outer.back();
        outer.pop_back();
        Source src;
        src.alias = r.alias;
        for (const ColHint& h : hints) {
            if (h.star) Unsupported("A derived table of *");
            src.cols.emplace_back(h.name, h.type);
            if (h.keyed && h.type.ty == Ty::Text) src.keyed.insert(h.name);
        }
        scope.push_back(src);
        return "(" + sql + ") AS " + PgQuote(r.alias);
    }
    case TableRef::Join: {
        if (r.join == "CROSS APPLY" || r.join == "OUTER APPLY") {
            // A query of the rows before it, one row for each of them.
            if (const std::string misfit = ApplyMisfit(r); !misfit.empty()) throw std::runtime_error(misfit);
            const std::string l = From(*r.l);
            const std::string rr = From(*r.r);
            return l + (r.join == "CROSS APPLY" ? " CROSS JOIN LATERAL " + rr : " LEFT JOIN LATERAL " + rr + " ON true");
        }
        const std::string l = From(*r.l);
        const std::string rr = From(*r.r);
        if (r.join == "CROSS") return l + " CROSS JOIN " + rr;
        if (r.join != "INNER" && r.join != "LEFT" && r.join != "RIGHT" && r.join != "FULL") Unsupported(r.join + " JOIN");
        return l + " " + r.join + " JOIN " + rr + " ON " + Cond(*r.on);
    }
    case TableRef::Pivot: {
        // The grouping T-SQL means by it: one row for each set of the
        // source's other columns, one column for each value named, the
        // aggregate over the rows whose pivot column holds that value.
        const Expr& agg = r.args[0];
        if (const std::string misfit = PivotMisfit(r); !misfit.empty()) throw std::runtime_error(misfit);
        if (r.l->kind == TableRef::Join) throw std::runtime_error("PIVOT over a join is not supported; pivot a derived table.");
        const std::vector<Source> saved = scope;
        scope.clear();
        const std::string from = From(*r.l);
        const Source src = scope.back();
        std::vector<std::pair<std::string, SType>> cols = src.cols;
        if (src.table)
            for (const ServerColumn& c : src.table->cols) cols.emplace_back(c.name, c.type);
        const std::string& valueCol = agg.a[0].parts.back();
        SType pivotType;
        bool hasValue = false, hasPivot = false;
        std::string groups;
        Source out;
        out.alias = r.alias;
        auto column = [&](const std::string& name) {
            Expr c;
            c.k = EK::Column;
            c.parts = {src.alias, name};
            return c;
        };
        for (const auto& c : cols) {
            if (IEquals(c.first, valueCol)) { hasValue = true; continue; }
            if (IEquals(c.first, r.pivotColumn)) { pivotType = c.second; hasPivot = true; continue; }
            groups += (groups.empty() ? "" : ", ") + PgQuote(src.alias) + "." + PgQuote(c.first);
            out.cols.push_back(c);
        }
        if (!hasValue) throw std::runtime_error("Invalid column name '" + valueCol + "'.");
        if (!hasPivot) throw std::runtime_error("Invalid column name '" + r.pivotColumn + "'.");
        std::string items = groups;
        for (const std::string& v : r.pivotValues) {
            Expr value;
            value.k = pivotType.IsNumeric() ? EK::Num : EK::Str;
            value.s = v;
            if (pivotType.ty == Ty::Text) {
                // (compared under the rule, whatever rule the source's column has)
                Expr ruled;
                ruled.k = EK::Collate;
                ruled.s = "Chinese_PRC_CI_AS";
                ruled.a = {value};
                value = ruled;
            }
            Expr holds;
            holds.k = EK::Binary;
            holds.s = "=";
            holds.a = {column(r.pivotColumn), value};
            Expr when;
            when.k = EK::Case;
            when.a = {holds, column(valueCol)};
            Expr call = agg;
            call.a = {when};
            SType t;
            items += (items.empty() ? "" : ", ") + Expr_(call, t) + " AS " + PgQuote(v);
            out.cols.emplace_back(v, t);
        }
        scope = saved;
        scope.push_back(out);
        return "(SELECT " + items + " FROM " + from + (groups.empty() ? "" : " GROUP BY " + groups) + ") AS " +
               PgQuote(r.alias);
    }
    }
    Unsupported("This FROM");
}

std::string Writer::Spec(const QuerySpec& q, std::vector<ColHint>* hints, const Query* whole) {
    if (q.withTies && (q.topPercent || !whole || whole->orderBy.empty())) throw std::runtime_error(kTiesWithoutOrder);
    if (q.top && whole && whole->offset) throw std::runtime_error(kTopWithOffset);
    // Only the statement's own select list takes items worked out as rows
    // come (not a DISTINCT one: its rows are told apart by their values).
    const bool own = clientItems && hints && whole && !q.distinct;
    clientItems = false;
    std::string from;
    for (const TableRef& r : q.from) from += (from.empty() ? " FROM " : ", ") + From(r);
    // Texts group by their keys; a grouped text (a column wherever the
    // query names it) is read as its key.
    std::string groupBy;
    std::set<std::string> grouped;
    const std::set<std::string> outerGrouped = groupedColumns;
    for (size_t i = 0; i < q.groupBy.size(); ++i) {
        SType gt;
        const std::string g = Expr_(q.groupBy[i], gt);
        const bool column = q.groupBy[i].k == EK::Column;
        if (gt.ty == Ty::Text) (column ? groupedColumns : grouped).insert(g);
        // (A grouped expression keeps the whole key: an ORDER BY of the
        // same expression is written as its TextKey.)
        groupBy += (i ? ", " : "") + (gt.ty != Ty::Text ? g : column ? QuickKey(g) : TextKey(g));
    }
    struct Restore {
        std::set<std::string>& now;
        const std::set<std::string> was;
        ~Restore() { now = was; }
    } restore{groupedColumns, outerGrouped};
    std::string sql = q.distinct ? "SELECT DISTINCT " : "SELECT ";
    const size_t itemsAt = sql.size();
    bool first = true;
    std::vector<std::string> columns;   // each result column's SQL, for ORDER BY its place
    std::vector<std::string> selected;   // each item's SQL as written, before a set's rule key
    std::map<std::string, size_t> named;   // an item's alias (lower case): its place in columns
    for (const SelectItem& it : q.items) {
        if (it.e.k == EK::Star) {
            for (const Source& src : scope) {
                if (!it.e.parts.empty() && !IEquals(src.alias, it.e.parts.back())) continue;
                auto add = [&](const std::string& col, const SType& ty) {
                    columns.push_back(PgQuote(src.alias) + "." + PgQuote(col));
                    sql += (first ? "" : ", ") + columns.back();
                    first = false;
                    if (hints) {
                        ColHint h;
                        h.name = col;
                        h.type = ty;
                        hints->push_back(h);
                    }
                };
                if (src.table)
                    for (const ServerColumn& c : src.table->cols) add(c.name, c.type);
                else
                    for (const auto& [c, ty] : src.cols) add(c, ty);
            }
            continue;
        }
        SType ty;
        item = own && it.e.k == EK::Func ? &it.e : nullptr;
        itemColumn = hints ? hints->size() : 0;
        std::string x = Expr_(it.e, ty);
        item = nullptr;
        if (ty.ty == Ty::Bit && it.e.k != EK::Column && it.e.k != EK::Var && it.e.k != EK::Cast && it.e.k != EK::Func &&
            it.e.k != EK::Case && it.e.k != EK::Param && it.e.k != EK::Subquery)
            Unsupported("A condition as a value");
        std::string name = it.hasAlias ? it.alias : it.e.k == EK::Column ? it.e.parts.back() : std::string();
        selected.push_back(x);
        if (ty.ty == Ty::Text && (q.distinct || distinctTerms)) x = RuleKey(x, it.e);
        else if (ty.ty == Ty::Text && grouped.count(x)) x = TextKey(x);
        sql += first ? "" : ", ";
        const size_t at = sql.size();
        sql += x + " AS " + PgQuote(name.empty() ? "?column?" : name);
        if (it.hasAlias) named.emplace(Lower(it.alias), columns.size());
        columns.push_back(x);
        first = false;
        if (hints) {
            ColHint h;
            h.named = !name.empty();
            h.name = name;
            h.type = ty;
            h.keyed = ty.ty == Ty::Text && IsTextKey(x);
            const EK k = it.e.k;
            if (k == EK::Null || k == EK::Num || k == EK::Str || k == EK::Var || k == EK::Param || k == EK::Column) {
                h.at = at;
                h.len = x.size();
            }
            hints->push_back(h);
        }
    }
    if (own)
        for (const std::string& a : clientArgs) sql += ", " + a;
    sql += from;
    std::string where;
    if (q.where) {
        const std::set<std::string> inGroups = std::exchange(groupedColumns, outerGrouped);
        where = " WHERE " + Cond(*q.where);
        groupedColumns = inGroups;
    }
    sql += where;
    if (!groupBy.empty()) sql += " GROUP BY " + groupBy;
    if (q.having) sql += " HAVING " + Cond(*q.having);
    if (whole && !whole->orderBy.empty()) {
        // The statement's own rows come sorted by keys written as their
        // first columns, each key an expression of the items' SQL (a
        // result column's name or place is no expression there).
        bool leading = own;
        std::vector<std::pair<std::string, const char*>> keys;   // each key and its direction
        for (size_t i = 0; i < whole->orderBy.size(); ++i) {
            const OrderItem& o = whole->orderBy[i];
            std::string x;
            if (o.e.k == EK::Num && o.e.s.find('.') == std::string::npos) {
                x = o.e.s;
                // (A column worked out as its rows come has no value to sort by here.)
                const size_t at = size_t(std::atoi(o.e.s.c_str()));
                for (const ClientColumn& c : clientColumns)
                    if (own && c.item + 1 == at) Unsupported("ORDER BY this column");
                // A text is sorted by the rule's keys, which are expressions of the column's own SQL.
                const bool placed = at >= 1 && at <= columns.size();
                if (!q.distinct && hints && placed && at <= hints->size() &&
                    ((*hints)[at - 1].type.ty == Ty::Text || leading))
                    x = "(" + columns[at - 1] + ")";
                else leading = false;
            } else if (o.e.k == EK::Column && o.e.parts.size() == 1) {
                // A column of the result by its name, else a column of the tables.
                const auto alias = named.find(Lower(o.e.parts[0]));
                SType ot;
                if (alias == named.end()) x = Expr_(o.e, ot);
                else if (q.distinct) x = PgQuote(o.e.parts[0]);
                else x = "(" + columns[alias->second] + ")";
            } else {
                SType ot;
                x = Expr_(o.e, ot);
            }
            // SELECT DISTINCT sorts only by what it selects: an item sorts
            // by its place, its value being the rule's key of what it selects.
            if (q.distinct && o.e.k != EK::Num)
                for (size_t k = 0; k < selected.size(); ++k)
                    if (selected[k] == x) {
                        x = std::to_string(k + 1);
                        break;
                    }
            SType t;
            if (!q.distinct) {
                if (o.e.k != EK::Num) t = OrderType(o.e, q);
                else if (hints && size_t(std::atoi(o.e.s.c_str())) - 1 < hints->size())
                    t = (*hints)[size_t(std::atoi(o.e.s.c_str())) - 1].type;
            }
            for (const std::string& k : OrderKeys(x, t)) keys.emplace_back(k, o.desc ? " DESC" : "");
        }
        std::string order;
        for (size_t k = 0; k < keys.size(); ++k)
            order += (k ? ", " : "") + (leading ? std::to_string(k + 1) : keys[k].first) + keys[k].second;
        if (leading) {
            // (A fault in a key is told as one of the ORDER BY: the clause
            // words in the comments mark where the keys begin and end.)
            std::string front = "/* ORDER BY */ ";
            for (const auto& k : keys) front += k.first + ", ";
            front += "/* SELECT */ ";
            sql.insert(itemsAt, front);
            leadingKeys = keys.size();
            if (hints)
                for (ColHint& h : *hints)
                    if (h.at != std::string::npos) h.at += front.size();
        }
        sql += " ORDER BY " + order;
    }
    if (q.top) {
        SType tt;
        const std::string n = Expr_(*q.top, tt);
        if (q.withTies) sql += " FETCH FIRST (" + n + ") ROWS WITH TIES";
        else if (q.topPercent)
            sql += " LIMIT (SELECT ceil(count(*) * (" + n + ") / 100.0)::bigint FROM (SELECT 1" + from + where + ") AS p)";
        else sql += " LIMIT " + n;
    }
    return sql;
}

// OFFSET ... FETCH after a query's ORDER BY.
std::string Paging(Writer& w, const Query& q) {
    if (!q.offset) return {};
    SType t;
    std::string sql = " OFFSET (" + w.Expr_(*q.offset, t) + ") ROWS";
    if (q.fetch) sql += " FETCH NEXT (" + w.Expr_(*q.fetch, t) + ") ROWS ONLY";
    return sql;
}

// A text sorts as the rule orders it (see tsql.letters). Both keys are the
// text's key under the rule.
std::vector<std::string> OrderKeys(const std::string& x, const SType& t) {
    if (t.ty != Ty::Text) return {x};
    const std::string key = SortKey(x);
    return {key + " COLLATE tsql.letters", key + " COLLATE tsql.accents"};
}
std::string OrderKey(const std::string& x, const SType& t, bool desc) {
    std::string sql;
    for (const std::string& k : OrderKeys(x, t)) sql += (sql.empty() ? "" : ", ") + k + (desc ? " DESC" : "");
    return sql;
}

SType Writer::OrderType(const Expr& e, const QuerySpec& q) {
    if (e.k == EK::Column && e.parts.size() == 1)
        for (const SelectItem& it : q.items)
            if (it.hasAlias && IEquals(it.alias, e.parts[0])) {
                SType t;
                std::vector<Bound> none;
                Writer w(s, none);
                w.scope = scope;
                w.outer = outer;
                w.ctes = ctes;
                w.Expr_(it.e, t);
                return t;
            }
    SType t;
    std::vector<Bound> none;
    Writer w(s, none);
    w.scope = scope;
    w.outer = outer;
    w.ctes = ctes;
    w.Expr_(e, t);
    return t;
}

std::string Writer::Query_(const Query& q, std::vector<ColHint>* hints) {
    if (!q.with.empty()) {
        // The query's common table expressions leave scope with it.
        const size_t mark = ctes.size();
        Query body = q;
        body.with.clear();
        std::string sql;
        try {
            // The statement's own select list is the body's, not a WITH's.
            const bool own = std::exchange(clientItems, false);
            sql = With(q);
            clientItems = own;
            sql += Query_(body, hints);
        } catch (...) {
            ctes.resize(mark);
            throw;
        }
        ctes.resize(mark);
        return sql;
    }
    if (q.forXmlPath) return ForXml(q, hints);
    if (q.terms.size() == 1 && q.terms[0].spec) {
        const std::vector<Source> saved = scope;
        const bool wasDistinct = std::exchange(distinctTerms, false);
        std::string sql = Spec(*q.terms[0].spec, hints, &q);
        distinctTerms = wasDistinct;
        scope = saved;
        return sql + Paging(*this, q);
    }
    std::string sql;
    std::vector<ColHint> first;
    std::vector<std::string> parts;
    std::vector<std::vector<ColHint>> members;
    // Whether the union tells its rows apart (UNION without ALL): its
    // members' texts are then written as the rule tells them apart.
    const bool setOfDistinct = std::any_of(q.terms.begin() + 1, q.terms.end(), [](const Query::Term& x) {
        return x.op.find("ALL") == std::string::npos;
    });
    for (size_t i = 0; i < q.terms.size(); ++i) {
        const Query::Term& term = q.terms[i];
        std::vector<ColHint> h;
        const std::vector<Source> saved = scope;
        scope.clear();
        const bool wasDistinct = std::exchange(distinctTerms, setOfDistinct);
        // (A query in brackets is a term as it stands.)
        parts.push_back(term.spec ? Spec(*term.spec, &h, nullptr) : Query_(*term.nested, &h));
        distinctTerms = wasDistinct;
        scope = saved;
        if (i == 0) first = h;
        else
            for (size_t k = 0; k < first.size() && k < h.size(); ++k) first[k].type = Dominant(first[k].type, h[k].type);
        members.push_back(std::move(h));
    }
    // A member's column of another kind than the union's is converted to
    // the union's type (the type of highest precedence among the members).
    for (size_t i = 0; i < parts.size(); ++i) {
        const std::vector<ColHint>& h = members[i];
        auto differs = [&](size_t k) {
            return h[k].type.ty != first[k].type.ty && h[k].type.ty != Ty::Null && h[k].type.ty != Ty::Unknown;
        };
        // A NULL read out of the member is a text to the server: it is given
        // the union's type, as it is where it stands.
        auto null = [&](size_t k) {
            return h[k].type.ty == Ty::Null && first[k].type.ty != Ty::Null && first[k].type.ty != Ty::Unknown &&
                   first[k].type.ty != Ty::Text;
        };
        auto converted = [&](const std::string& value, size_t k) {
            if (differs(k)) return Cast(value, h[k].type, first[k].type);
            if (null(k)) return "CAST(" + value + " AS " + PgType(first[k].type) + ")";
            return value;
        };
        bool convert = false;
        for (size_t k = 0; k < first.size() && k < h.size(); ++k)
            convert = convert || (!h[k].star && differs(k) && first[k].type.ty != Ty::Unknown);
        if (convert && h.size() == first.size()) {
            // A member that selects its differing columns as given (constants,
            // variables, columns) converts them where they stand; another is
            // read through a derived table that converts them.
            bool inPlace = q.terms[i].spec && !q.terms[i].spec->distinct && !setOfDistinct;
            for (size_t k = 0; inPlace && k < h.size(); ++k)
                if ((differs(k) || null(k)) && (h[k].star || h[k].at == std::string::npos)) inPlace = false;
            if (inPlace) {
                for (size_t k = h.size(); k-- > 0;)
                    if (differs(k) || null(k))
                        parts[i] = parts[i].substr(0, h[k].at) + converted(parts[i].substr(h[k].at, h[k].len), k) +
                                   parts[i].substr(h[k].at + h[k].len);
            } else {
                std::string names, kept;
                for (size_t k = 0; k < h.size(); ++k) {
                    const std::string name = PgQuote("c" + std::to_string(k + 1));
                    names += (k ? ", " : "") + name;
                    kept += (k ? ", " : "") + converted("m." + name, k) + " AS " +
                            PgQuote(h[k].named ? h[k].name : "?column?");
                }
                parts[i] = "SELECT " + kept + " FROM (" + parts[i] + ") AS m (" + names + ")";
            }
        }
        sql += (i ? " " + q.terms[i].op + " " : "") + "(" + parts[i] + ")";
    }
    if (!q.orderBy.empty()) {
        // Sorted as a whole: the rule's sort keys are expressions, which a
        // UNION's own ORDER BY does not take.
        sql = "SELECT * FROM (" + sql + ") AS " + PgQuote("union") + " ORDER BY ";
        for (size_t i = 0; i < q.orderBy.size(); ++i) {
            const OrderItem& o = q.orderBy[i];
            SType t;
            std::string x;
            if (o.e.k == EK::Num) {
                const size_t at = size_t(std::atoi(o.e.s.c_str()));
                x = o.e.s;
                if (at >= 1 && at <= first.size()) {
                    t = first[at - 1].type;
                    x = PgQuote(first[at - 1].name);
                }
            } else if (o.e.k == EK::Column) {
                x = PgQuote(o.e.parts.back());
                for (const ColHint& h : first)
                    if (IEquals(h.name, o.e.parts.back())) {
                        t = h.type;
                        x = PgQuote(h.name);
                    }
            } else {
                Unsupported("ORDER BY an expression of a UNION");
            }
            sql += (i ? ", " : "") + OrderKey(x, t, o.desc);
        }
    }
    // (A member's column may hold its key where another's does not, and the
    // places of a member's values are not the union's.)
    for (ColHint& h : first) {
        h.keyed = false;
        h.at = std::string::npos;
    }
    if (hints) *hints = first;
    return sql + Paging(*this, q);
}

// Whether a FROM item reads the table of that name (alias: as what).
bool Reads(const TableRef& r, const std::string& name, std::string* alias) {
    if (r.kind == TableRef::Join) return Reads(*r.l, name, alias) || Reads(*r.r, name, alias);
    if (r.kind != TableRef::Table || r.function || r.name.size() != 1 || !IEquals(r.name[0], name)) return false;
    if (alias) *alias = r.alias.empty() ? r.name[0] : r.alias;
    return true;
}

// A query's WITH, each expression put in scope for those after it and the
// query. One that names itself (recursive, its first member the anchor)
// takes its columns' types from the anchor, and, as T-SQL stops it past
// MAXRECURSION levels (error 530), its rows carry their level in a column
// of their own ("tsql_r_<name>" holds them; the name reads them without it).
std::string Writer::With(const Query& q) {
    std::string sql;
    for (const Cte& c : q.with) {
        const Query& body = *c.q;
        std::vector<std::string> aliases(body.terms.size());
        bool recursive = false;
        for (size_t i = 0; i < body.terms.size(); ++i)
            if (body.terms[i].spec)
                for (const TableRef& r : body.terms[i].spec->from) recursive = Reads(r, c.name, &aliases[i]) || recursive;
        CteSource cs;
        cs.name = cs.sqlName = c.name;
        auto named = [&](const std::vector<ColHint>& hints) {
            const std::string misfit = CteColumnsMisfit(c, hints.size());
            if (!misfit.empty()) throw std::runtime_error(misfit);
            std::string list;
            for (size_t i = 0; i < hints.size(); ++i) {
                if (hints[i].star) Unsupported("A common table expression of *");
                SType t = hints[i].type;
                if (t.ty == Ty::Null) t = Simple(Ty::Int, "int");
                const std::string name = c.cols.empty() ? (hints[i].name.empty() ? "?column?" : hints[i].name) : c.cols[i];
                cs.cols.emplace_back(name, t);
                list += (i ? ", " : "") + PgQuote(name);
            }
            return list;
        };
        const std::vector<Source> saved = scope;
        scope.clear();
        if (!recursive) {
            std::vector<ColHint> hints;
            const std::string b = Query_(body, &hints);
            scope = saved;
            sql += (sql.empty() ? "WITH RECURSIVE " : ", ") + PgQuote(c.name) + " (" + named(hints) + ") AS (" + b + ")";
            ctes.push_back(cs);
            continue;
        }
        if (!body.terms[0].spec || !aliases[0].empty() || !body.orderBy.empty()) Unsupported("This recursive WITH");
        std::vector<ColHint> anchorHints;
        Spec(*body.terms[0].spec, &anchorHints, nullptr);
        scope.clear();
        const std::string list = named(anchorHints);
        const bool counted = q.maxRecursion > 0;
        if (counted) {
            cs.sqlName = "tsql_r_" + c.name;
            cs.cols.emplace_back("tsql_level", Simple(Ty::Int, "int"));
        }
        ctes.push_back(cs);
        // Each member's columns as the anchor's types, and its level.
        std::string members;
        for (size_t i = 0; i < body.terms.size(); ++i) {
            const Query::Term& term = body.terms[i];
            if (!term.spec) Unsupported("This recursive WITH");
            QuerySpec spec = *term.spec;
            for (size_t k = 0; k < spec.items.size(); ++k) {
                if (spec.items[k].e.k == EK::Star) Unsupported("A common table expression of *");
                spec.items[k].alias = "tsql_c" + std::to_string(k);
                spec.items[k].hasAlias = true;
            }
            if (counted && !aliases[i].empty()) {
                SelectItem level;
                level.e.k = EK::Column;
                level.e.parts = {aliases[i], "tsql_level"};
                level.alias = "tsql_level";
                level.hasAlias = true;
                spec.items.push_back(level);
            }
            std::vector<ColHint> h;
            const std::string part = Spec(spec, &h, nullptr);
            scope.clear();
            if (h.size() != cs.cols.size() - (counted ? 1 : 0) + (counted && !aliases[i].empty() ? 1 : 0))
                throw std::runtime_error("All queries combined using a UNION, INTERSECT or EXCEPT operator must have an "
                                         "equal number of expressions in their target lists.");
            std::string cols;
            for (size_t k = 0; k < spec.items.size() - (counted && !aliases[i].empty() ? 1 : 0); ++k) {
                const SType& t = cs.cols[k].second;
                std::string pg = t.ty == Ty::Text ? std::string("varchar") : PgType(t);
                cols += (k ? ", " : "") + std::string("x.") + PgQuote("tsql_c" + std::to_string(k)) + "::" + pg;
            }
            if (counted)
                cols += aliases[i].empty() ? ", 0"
                                           : ", tsql.recursion(x.\"tsql_level\", " + std::to_string(q.maxRecursion) + ")";
            members += (i ? " " + term.op + " " : "") + "SELECT " + cols + " FROM (" + part + ") AS x";
        }
        scope = saved;
        sql += (sql.empty() ? "WITH RECURSIVE " : ", ") + PgQuote(cs.sqlName) + " (" + list +
               (counted ? ", \"tsql_level\"" : "") + ") AS (" + members + ")";
        if (counted) {
            ctes.back().cols.pop_back();
            ctes.back().sqlName = c.name;
            sql += ", " + PgQuote(c.name) + " (" + list + ") AS (SELECT " + list + " FROM " + PgQuote(cs.sqlName) + ")";
        }
    }
    return sql + " ";
}

// ---------------------------------------------------------------- statements

std::string PgSession::CreateTable(const Stmt& st, std::vector<Bound>& binds) {
    const std::string& name = st.target.back();
    const bool temp = !name.empty() && name[0] == '#';
    std::vector<ColumnDef> coldefs = st.coldefs;
    for (const TableConstraint& k : st.constraints)
        if (k.kind == "DEFAULT")
            for (ColumnDef& c : coldefs)
                if (IEquals(c.name, k.forColumn)) c.def = k.def;
    std::string sql = std::string(temp ? "CREATE TEMP TABLE " : "CREATE TABLE ") + PgQuote(name) + " (";
    for (size_t i = 0; i < coldefs.size(); ++i) sql += (i ? ", " : "") + ColumnSql(coldefs[i]);
    std::vector<std::string> names;
    for (const ColumnDef& c : coldefs) names.push_back(c.name);
    auto column = [&](const std::string& c) {
        for (const std::string& n : names)
            if (IEquals(n, c)) return PgQuote(n);
        return PgQuote(c);
    };
    for (const TableConstraint& k : st.constraints)
        if (k.kind == "PRIMARY" || k.kind == "UNIQUE") sql += ", " + ConstraintSql(k, names);
    for (const TableConstraint& k : KeptConstraints(st)) {
        if (k.kind == "CHECK") {
            // The condition reads the new row's columns.
            Writer w(*this, binds);
            Source row;
            row.alias = name;
            for (const ColumnDef& c : coldefs) row.cols.emplace_back(c.name, c.type);
            w.scope.push_back(row);
            const std::string cond = w.Cond(*k.def);
            if (!binds.empty()) Unsupported("A variable in a CHECK constraint");
            sql += ", CONSTRAINT " + PgQuote(k.name) + " CHECK (" + cond + ")";
        } else if (k.kind == "FOREIGN" && !temp) {
            // Enforced as T-SQL enforces it (a temporary table's are not).
            const ServerTable* parent = IEquals(k.refTable.back(), name) ? nullptr : Table(k.refTable.back());
            if (!parent && !IEquals(k.refTable.back(), name)) Raise("no such table: " + k.refTable.back(), "", 208);
            std::string cols, refs;
            for (const std::string& c : k.cols) cols += (cols.empty() ? "" : ", ") + column(c);
            for (const std::string& c : k.refCols) {
                const ServerColumn* pc = parent ? parent->Find(c) : nullptr;
                refs += (refs.empty() ? "" : ", ") + (pc ? PgQuote(pc->name) : column(c));
            }
            sql += ", CONSTRAINT " + PgQuote(k.name) + " FOREIGN KEY (" + cols + ") REFERENCES " +
                   (parent ? parent->Sql() : PgQuote(name)) + (refs.empty() ? "" : " (" + refs + ")") + k.actions;
        }
    }
    return sql + ")";
}

std::string PgSession::ColumnSql(const ColumnDef& c) {
    std::string sql = PgQuote(c.name) + " " + PgType(c.type);
    if (c.type.ty == Ty::Text && !c.collate.empty()) {
        // A column's own rule instead of the account set's.
        sql.resize(std::min(sql.size(), sql.find(" COLLATE ")));
        sql += " COLLATE " + PgCollation(c.collate);
    }
    {
        if (c.identity)
            sql += " GENERATED BY DEFAULT AS IDENTITY (START WITH " + std::to_string(c.seed) + ")";
        if (c.nullable == 1 || c.pk) sql += " NOT NULL";
        if (c.def) {
            SType dt;
            std::vector<Bound> none;
            Writer dw(*this, none);
            const std::string d = dw.Expr_(*c.def, dt);
            if (!none.empty()) Unsupported("A variable in a DEFAULT");
            sql += " DEFAULT " + (c.type.ty == Ty::Text ? Padded(d, c.type) : dt.ty == c.type.ty ? d : dw.Cast(d, dt, c.type));
        }
        if (c.pk) sql += " PRIMARY KEY";
        if (c.unique) sql += " UNIQUE";
    }
    return sql;
}

std::string PgSession::ConstraintSql(const TableConstraint& k, const std::vector<std::string>& names) {
    std::string cols;
    for (const std::string& c : k.cols) {
        std::string name = c;
        for (const std::string& n : names)
            if (IEquals(n, c)) name = n;
        cols += (cols.empty() ? "" : ", ") + PgQuote(name);
    }
    const std::string named = k.name.empty() ? std::string() : "CONSTRAINT " + PgQuote(k.name) + " ";
    if (k.kind == "PRIMARY") return named + "PRIMARY KEY (" + cols + ")";
    if (k.kind == "UNIQUE") return named + "UNIQUE (" + cols + ")";
    Unsupported("A " + k.kind + " constraint");
}

// A primary key or unique constraint over texts refuses, as the rule
// compares, a text that differs in trailing spaces only: beside the
// constraint (which foreign keys refer to) a unique index of its columns'
// keys, marked 'key' (the catalog does not list it).
void PgSession::KeyTexts(const std::string& table, const std::string& stmtText) {
    const ServerTable* t = Table(table);
    if (!t) return;
    const std::string qualified = t->Sql();
    std::vector<std::pair<std::string, std::string>> keys;   // the key's name, its columns' keys
    for (const auto& row : Texts(
            "SELECT k.conname, a.attname, a.atttypid = 'varchar'::regtype FROM pg_constraint k "
            "CROSS JOIN LATERAL unnest(k.conkey) WITH ORDINALITY AS n(attnum, n) JOIN pg_attribute a "
            "ON a.attrelid = k.conrelid AND a.attnum = n.attnum WHERE k.conrelid = $1::regclass AND "
            "k.contype IN ('p', 'u') AND EXISTS (SELECT 1 FROM pg_attribute x WHERE x.attrelid = "
            "k.conrelid AND x.attnum = ANY (k.conkey) AND x.atttypid = 'varchar'::regtype) AND "
            "to_regclass(quote_ident(k.conname || '_key')) IS NULL ORDER BY k.oid, n.n",
            qualified)) {
        if (keys.empty() || keys.back().first != row[0]) keys.emplace_back(row[0], "");
        const std::string column = PgQuote(row[1]);
        keys.back().second += (keys.back().second.empty() ? "" : ", ") + (row[2] == "t" ? TextKey(column) : column);
    }
    for (const auto& [name, exprs] : keys) {
        Run("CREATE UNIQUE INDEX " + PgQuote(name + "_key") + " ON " + qualified + " (" + exprs + ")", {}, nullptr,
            nullptr, stmtText);
        Run("COMMENT ON INDEX " + PgQuote(name + "_key") + " IS 'key'", {}, nullptr, nullptr, stmtText);
    }
    if (!keys.empty()) Forget(table);
}

// Marks the wide text columns (nvarchar, nchar) of a table made or altered:
// the server keeps all texts alike, T-SQL's catalog and types tell them apart.
// A binary column of a length is marked with its declaration (see ServerDecl).
void PgSession::MarkWide(const std::string& table, const std::vector<ColumnDef>& cols, const std::string& stmtText) {
    for (const ColumnDef& c : cols) {
        const std::string b = BaseName(c.type.name);
        std::string mark;
        if (c.type.ty == Ty::Text && (b == "nchar" || b == "char" || b == "character")) mark = b == "nchar" ? "nchar" : "char";
        else if (c.type.ty == Ty::Text && (b == "nvarchar" || b == "ntext")) mark = "nvarchar";
        else if (c.type.ty == Ty::Binary && c.type.len >= 0 && (b == "binary" || b == "varbinary")) mark = b + "(" + std::to_string(std::max(c.type.len, 1)) + ")";
        if (mark.empty()) continue;
        Run("COMMENT ON COLUMN " + PgQuote(table) + "." + PgQuote(c.name) + " IS " + PgText(mark), {}, nullptr, nullptr,
            stmtText);
    }
}

// The table an UPDATE or DELETE writes, which its expressions read too.
const ServerTable* PgSession::Written(const Stmt& st, Writer& w, const std::string& stmtText) {
    const ServerTable* t = Table(st.target.back());
    if (!t) Raise("no such table: " + st.target.back(), stmtText, 208);
    Source src;
    src.alias = t->name;
    src.table = t;
    w.scope.push_back(src);
    return t;
}

// A value as a column of that type stores it: converted where T-SQL
// converts it (a text literal the server reads as the column's type itself;
// a date-time brought to its steps).
std::string PgSession::Stored(Writer& w, const Expr& e, const SType& column) {
    SType vt;
    const std::string v = w.Expr_(e, vt);
    return Stored(w, v, vt, column, &e);
}

// A value of type vt (written v; e: its expression where it has one) kept
// in a column of type column, converted as T-SQL converts it there.
std::string PgSession::Stored(Writer& w, const std::string& v, const SType& vt, const SType& column, const Expr* given) {
    static const Expr none;
    const Expr& e = given ? *given : none;
    if (vt.ty == Ty::Null || vt.ty == Ty::Unknown) return v;
    bool convert = vt.ty != column.ty ? e.k != EK::Str || column.ty == Ty::DateTime
                                      : column.ty == Ty::DateTime && vt.name != column.name;
    // An integer the column's type may not hold; a double kept in a real.
    if (vt.ty == Ty::Int && column.ty == Ty::Int) {
        const IntegerType& range = IntegerNamed(BaseName(column.name));
        const IntegerType& have = IntegerNamed(BaseName(vt.name));
        convert = have.lo < range.lo || have.hi > range.hi;
        if (e.k == EK::Num) {
            double d;
            bool isInt;
            int64_t iv;
            convert = !(ParseNumber(e.s, d, isInt, iv) && isInt && iv >= range.lo && iv <= range.hi);
        }
    }
    if (vt.ty == Ty::Float && column.ty == Ty::Float) convert = BaseName(column.name) == "real" && BaseName(vt.name) != "real";
    if (e.k == EK::Str && column.ty == Ty::Bit) convert = true;
    if (BaseName(column.name) == "uniqueidentifier" && BaseName(vt.name) != "uniqueidentifier") convert = true;
    return convert ? w.Cast(v, vt, column) : Padded(v, column);
}

// The WHERE of an UPDATE or DELETE; with TOP (n), the first n of the rows it
// takes (in no order, as T-SQL takes them).
std::string TopRows(Writer& w, const Stmt& st, const ServerTable& t) {
    const std::string where = st.where ? " WHERE " + w.Cond(*st.where) : std::string();
    if (!st.top) return where;
    SType nt;
    const std::string n = w.Expr_(*st.top, nt);
    return " WHERE ctid IN (SELECT ctid FROM " + t.Sql() + where + " LIMIT (" + n + "))";
}

// The FROM of an UPDATE or DELETE that names one: the table written is the
// one of that name or alias there, else joined to the others.
std::string PgSession::JoinedFrom(const Stmt& st, Writer& w, const ServerTable*& table, std::string& alias,
                                  const std::string& stmtText) {
    std::string from;
    for (const TableRef& r : st.from) from += (from.empty() ? " FROM " : ", ") + w.From(r);
    for (const Source& src : w.scope)
        if (src.table && IEquals(src.alias, st.target.back())) {
            table = src.table;
            alias = src.alias;
            return from;
        }
    table = Table(st.target.back());
    if (!table) Raise("no such table: " + st.target.back(), stmtText, 208);
    Source src;
    src.alias = alias = table->name;
    src.table = table;
    w.scope.push_back(src);
    return from + ", " + table->Sql() + " AS " + PgQuote(alias);
}

std::string JoinedWhere(Writer& w, const Stmt& st) {
    std::string sql = st.where ? " WHERE " + w.Cond(*st.where) : std::string();
    if (st.top) {
        SType nt;
        sql += " LIMIT (" + w.Expr_(*st.top, nt) + ")";
    }
    return sql;
}

vb::Variant PgSession::Scalar(const Expr& e, const std::string& text, SType* type, const SType* as) {
    std::vector<Bound> binds;
    Writer w(*this, binds);
    SType t;
    std::string x = w.Expr_(e, t);
    if (t.ty == Ty::Bit && e.k != EK::Column && e.k != EK::Var && e.k != EK::Func && e.k != EK::Cast)
        x = "CASE WHEN " + x + " THEN 1 ELSE 0 END";
    // (A number given to a number's variable; a text is read by AsDeclared as T-SQL reads it.)
    if (as && as->IsNumeric() && t.IsNumeric()) {
        x = Stored(w, x, t, *as, &e);
        t = *as;
    }
    ResultSet rs;
    std::vector<ColHint> hints(1);
    hints[0].type = t.ty == Ty::Unknown ? SType{} : t;
    Run("SELECT " + x, binds, &rs, &hints, text);
    if (type) *type = t;
    return rs.rows.empty() ? vb::Variant::Null() : rs.rows[0][0];
}

// A value kept in a variable as its declared type keeps it.
vb::Variant AsDeclared(const vb::Variant& v, const SType& t) {
    if (v.IsNull()) return v;
    switch (t.ty) {
    case Ty::Int:
        if (BaseName(t.name) == "bigint") {
            // Past a double's 53 bits a bigint comes as its digits: kept as they are.
            if (v.IsString()) {
                const std::string digits = v.ToString();
                long long n;
                const auto r = std::from_chars(digits.data(), digits.data() + digits.size(), n);
                if (r.ec == std::errc() && r.ptr == digits.data() + digits.size()) return v;
            }
            return vb::Variant(static_cast<long long>(std::trunc(v.ToDouble())));
        }
        return vb::Variant(int32_t(std::trunc(v.ToDouble())));
    case Ty::Bit: return vb::Variant(v.ToDouble() != 0);
    case Ty::Money: return v.Type() == vb::vbCurrency ? v : vb::Variant(vb::Currency{std::llround(v.ToDouble() * 10000.0)});
    case Ty::Float: return vb::Variant(v.ToDouble());
    case Ty::Text: {
        bool wide = false;
        const vb::Variant text = v.IsString() ? v : vb::Variant(v.ToString());
        if (!IsFixedText(t.name, &wide)) return text;
        return vb::Variant(PadToUnits(text.ToString(), t.len > 0 ? t.len : 1, wide));
    }
    case Ty::DateTime: {
        // A text is read as T-SQL reads a date (m/d/yyyy too), kept in the form the server reads.
        DateParts p;
        if (v.IsString() && ParseDate(v.ToString(), p) && RoundToTicks(p)) return vb::Variant(FormatDate(p));
        return v;
    }
    default: return v;
    }
}

// A value given to a variable of that type is converted as CAST converts it:
// a text cut to its length, a number kept to its type's range, a date-time
// rounded to its type's ticks and kept to its range.
vb::Variant PgSession::Assigned(const Expr& value, const SType& t, const std::string& stmtText) {
    const std::string base = BaseName(t.name);
    if ((t.ty == Ty::Text && t.len >= 0) || (t.ty == Ty::Int && (base == "tinyint" || base == "smallint")) ||
        t.ty == Ty::DateTime || t.ty == Ty::Money || t.ty == Ty::Num || t.ty == Ty::Float) {
        Expr cast;
        cast.k = EK::Cast;
        cast.castTo = t;
        if (t.ty == Ty::Text && t.len == 0) cast.castTo.len = 1;   // a varchar declared without a length
        cast.a = {value};
        if (t.ty == Ty::DateTime) {
            // (Read back in the form the server reads, to the millisecond.)
            std::vector<Bound> binds;
            Writer w(*this, binds);
            SType ct;
            const std::string x = w.Expr_(cast, ct);
            ResultSet rs;
            std::vector<ColHint> hints(1);
            hints[0].type = Simple(Ty::Text, "varchar");
            Run("SELECT to_char(" + x + ", 'YYYY-MM-DD HH24:MI:SS.MS')", binds, &rs, &hints, stmtText);
            return rs.rows.empty() ? vb::Variant::Null() : AsDeclared(rs.rows[0][0], t);
        }
        return AsDeclared(Scalar(cast, stmtText), t);
    }
    return AsDeclared(Scalar(value, stmtText, nullptr, &t), t);
}

PgSession::Flow PgSession::RunStmt(const Stmt& st, const std::string& text, BatchResult& out) {
    const bool compound = st.k == SK::Block || st.k == SK::TryCatch || st.k == SK::If || st.k == SK::While;
    try {
        try {
            const Flow fl = RunStmtOnce(st, text, out);
            if (!compound) errorNumber = 0;
            return fl;
        } catch (const vb::Error&) {
            throw;
        } catch (const std::exception& e) {
            // What the writer refuses is the statement's error, with its words.
            Raise(e.what(), st.end > st.begin && st.end <= text.size() ? text.substr(st.begin, st.end - st.begin)
                                                                       : std::string());
        }
    } catch (const vb::Error& e) {
        errorNumber = lastError_.number;
        if (tryDepth > 0 || st.k == SK::Block || st.k == SK::TryCatch || !EndsStatementOnly(lastError_)) throw;
        if (xactAbort) {
            // XACT_ABORT ON: the batch ends and its transaction is rolled back.
            if (tranCount_ > 0) {
                const SqlError keep = lastError_;
                Rollback();
                lastError_ = keep;
            }
            throw;
        }
        if (errorsGo != ErrorsGo::Raised) out.errors.push_back(PlacedError{out.sets.size(), lastError_});
        else if (!pending) pending = Pending{lastError_, e};
        return Flow::Next;
    }
}

// SELECT ... INTO: a new table of the result's columns, as T-SQL types them.
void PgSession::SelectInto(const std::string& name, const std::string& sql, const std::vector<Bound>& binds,
                           const std::vector<ColHint>& hints, const std::string& stmtText, BatchResult& out) {
    // Made and filled by one statement, which the server may work
    // out in parallel (an INSERT ... SELECT it never does).
    std::string make = std::string(!name.empty() && name[0] == '#' ? "CREATE TEMP TABLE " : "CREATE TABLE ") +
                       PgQuote(name) + " AS SELECT ";
    std::string inner;
    for (size_t i = 0; i < hints.size(); ++i) {
        const ColHint& h = hints[i];
        if (h.star || !h.named || h.name.empty())
            Raise("An object or column name is missing or empty.", stmtText, 1038);
        SType t = h.type;
        if (t.ty == Ty::Null) t = Simple(Ty::Int, "int");
        if (t.ty == Ty::Unknown) Unsupported("SELECT ... INTO of a column whose type is not known");
        const std::string c = PgQuote("c" + std::to_string(i + 1));
        // (A text's rule follows its type in a column's declaration, its cast in a value.)
        std::string type = PgType(t), rule;
        if (const size_t at = type.find(" COLLATE "); at != std::string::npos) {
            rule = type.substr(at);
            type.resize(at);
        }
        // A text longer than its column fails as an insert's would
        // (the cast's own check, spaces past the end let go).
        // (Its type's modifier is the length and the 4 bytes of a text's header.)
        std::string value = "q." + c;
        constexpr std::string_view bounded = "varchar(";
        if (type.rfind(bounded, 0) == 0)
            value = "pg_catalog.varchar((" + value + ")::varchar, " +
                    std::to_string(std::atoi(type.c_str() + bounded.size()) + 4) + ", false)";
        make += (i ? ", " : "") + std::string("CAST(") + value + " AS " + type + ")" + rule + " AS " + PgQuote(h.name);
        inner += (i ? ", " : "") + c;
    }
    rowCount = out.rowsAffected =
        Run(make + " FROM (" + sql + ") AS q (" + inner + ")", binds, nullptr, nullptr, stmtText);
    Forget(name);
}

PgSession::Flow PgSession::RunStmtOnce(const Stmt& st, const std::string& text, BatchResult& out) {
    const std::string stmtText = st.end > st.begin && st.end <= text.size() ? text.substr(st.begin, st.end - st.begin) : std::string();
    // After a guarded transaction ended nothing runs: it would commit alone.
    if (guard_ == Guard::Ended)
        Raise("The transaction guarded by the caller has ended; the statement was not run.", stmtText, 3902);
    std::vector<Bound> binds;
    Writer w(*this, binds);
    switch (st.k) {
    case SK::Empty:
    case SK::Print: return Flow::Next;
    case SK::SetOption:
        if (st.word == "xact_abort") xactAbort = st.proc == "on";
        if (st.word == "datefirst" && st.cond) {
            // SET DATEFIRST: the first day of the week for the rest of the connection.
            const vb::Variant v = Scalar(*st.cond, stmtText);
            const int64_t n = v.IsNull() ? 0 : int64_t(v.ToDouble());
            if (n < 1 || n > 7) Raise("SET DATEFIRST 的值 " + std::to_string(n) + " 超出范围（1 到 7）。", stmtText);
            std::vector<Bound> first{{false, std::to_string(n)}};
            Run("SELECT set_config('tsql.datefirst', $1, false)", first, nullptr, nullptr, stmtText);
        }
        return Flow::Next;
    case SK::Declare:
        for (size_t i = 0; i < st.decls.size(); ++i) {
            Var v;
            v.type = st.decls[i].second;
            v.value = vb::Variant::Null();
            if (st.declInit[i]) v.value = Assigned(*st.declInit[i], v.type, stmtText);
            vars[st.decls[i].first] = v;
        }
        return Flow::Next;
    case SK::SetVar:
        for (const auto& [lhs, rhs] : st.sets) {
            auto it = vars.find(Lower(lhs.s));
            if (it == vars.end()) Raise("Must declare the scalar variable \"" + lhs.s + "\".", stmtText, 137);
            SType t = it->second.type;
            it->second.value = Assigned(rhs, t, stmtText);
        }
        rowCount = 1;
        return Flow::Next;
    case SK::If: {
        const vb::Variant c = Scalar(*st.cond, stmtText);
        errorNumber = 0;   // the IF itself ran without an error
        const bool holds = !c.IsNull() && c.ToBool();
        if (holds) return RunStmt(st.body[0], text, out);
        if (st.body.size() > 1) return RunStmt(st.body[1], text, out);
        return Flow::Next;
    }
    case SK::While:
        for (;;) {
            const vb::Variant c = Scalar(*st.cond, stmtText);
            errorNumber = 0;
            if (c.IsNull() || !c.ToBool()) return Flow::Next;
            const Flow f = RunStmt(st.body[0], text, out);
            if (f == Flow::Break) return Flow::Next;
            if (f == Flow::Return) return f;
        }
    case SK::Block:
        for (const Stmt& s : st.body) {
            const Flow f = RunStmt(s, text, out);
            if (f != Flow::Next) return f;
        }
        return Flow::Next;
    case SK::Break: return Flow::Break;
    case SK::Continue: return Flow::Continue;
    case SK::Return:
        if (st.cond) out.returnValue = int(Scalar(*st.cond, stmtText).ToLong());
        return Flow::Return;
    case SK::BeginTran: Begin(); return Flow::Next;
    case SK::Commit: Commit(); return Flow::Next;
    case SK::Rollback: Rollback(st.word); return Flow::Next;
    case SK::SaveTran: Save(st.word); return Flow::Next;
    case SK::Exec: RunExec(st, text, out); return Flow::Next;
    case SK::ExecDynamic: {
        // EXEC (text): a batch of its own, which sees none of this one's variables.
        const vb::Variant dynamic = Scalar(*st.cond, stmtText);
        if (dynamic.IsNull()) return Flow::Next;
        std::vector<Param> none;
        RunInner(dynamic.ToString(), none, out);
        return Flow::Next;
    }
    case SK::TryCatch: {
        // An error in the TRY block goes to the CATCH block, which reads it by ERROR_MESSAGE() and the like.
        SqlError caught;
        try {
            ++tryDepth;
            const Flow fl = RunStmt(st.body[0], text, out);
            --tryDepth;
            return fl;
        } catch (const vb::Error&) {
            --tryDepth;
            // A link to the server lost ends the batch: no CATCH block runs on it.
            if (PQstatus(conn_) == CONNECTION_BAD) throw;
            caught = lastError_;
        }
        // With XACT_ABORT ON an error leaves the transaction to be rolled back only.
        doomed = doomed || (xactAbort && tranCount_ > 0);
        catching.push_back(caught);
        errorNumber = caught.number;
        try {
            const Flow fl = RunStmt(st.body[1], text, out);
            catching.pop_back();
            return fl;
        } catch (...) {
            catching.pop_back();
            throw;
        }
    }
    case SK::Raiserror:
        if (st.word == "throw") Throw(st, stmtText);
        Raiserror(st, stmtText);
        return Flow::Next;
    case SK::Select: {
        const QuerySpec* spec = st.query->terms.size() == 1 ? st.query->terms[0].spec.get() : nullptr;
        const bool assigns = spec && !spec->items.empty() && !spec->items[0].var.empty();
        std::vector<ColHint> hints;
        // A plain query written before for the same values runs as written.
        const bool into = spec && !spec->into.empty();
        const bool plain = !assigns && !into;
        const std::string key = plain ? WrittenKey(stmtText) : std::string();
        std::shared_ptr<const WrittenQuery> q;
        if (plain)
            if (auto it = written_.find(key); it != written_.end()) q = it->second;
        if (!q) {
            w.clientItems = !into;
            readSession_ = false;
            std::string sql = w.Query_(*st.query, &hints);
            if (into) {
                SelectInto(spec->into.back(), sql, binds, hints, stmtText, out);
                return Flow::Next;
            }
            std::string bare;
            if (w.leadingKeys > 0 && w.clientColumns.empty() && w.clientArgs.empty() &&
                std::none_of(hints.begin(), hints.end(), [](const ColHint& h) { return h.star; })) {
                // The rows sorted with their keys first, coming without them
                // (a column worked out as the rows come reads its own).
                std::string items, names;
                for (size_t k = 0; k < w.leadingKeys; ++k) names += (k ? ", tsql_k" : "tsql_k") + std::to_string(k);
                for (size_t c = 0; c < hints.size(); ++c) {
                    const std::string column = "tsql_c" + std::to_string(c);
                    names += ", " + column;
                    items += (c ? ", s." : "s.") + column + (hints[c].named ? " AS " + PgQuote(hints[c].name) : "");
                }
                bare = "SELECT " + items + " FROM (" + sql + ") AS s (" + names + ")";
            }
            q = std::make_shared<const WrittenQuery>(
                WrittenQuery{std::move(sql), std::move(binds), std::move(hints), w.leadingKeys, std::move(bare)});
            if (plain && !readSession_ && w.clientColumns.empty()) {
                constexpr size_t kKept = 64;
                if (written_.size() >= kKept) written_.clear();
                written_[key] = q;
            }
        }
        ResultSet rs;
        // The keys of many rows cost more to send than a query around the
        // sorted one costs the server to plan: a statement whose last run
        // brought many comes without them.
        const auto last = manyRows_.find(q->hash);
        const bool bare = !q->bare.empty() && last != manyRows_.end();
        rowCount = Run(bare ? q->bare : q->sql, q->binds, &rs, &q->hints, stmtText, true, bare ? 0 : q->leading);
        rowCount = int64_t(rs.rows.size());
        if (!q->bare.empty()) {
            if (rowCount >= kManyRows) {
                if (manyRows_.size() >= 4096) manyRows_.clear();
                manyRows_.insert(q->hash);
            } else if (last != manyRows_.end()) {
                manyRows_.erase(last);
            }
        }
        if (!w.clientColumns.empty()) FillClientColumns(rs, w.clientColumns, w.clientArgs.size());
        if (assigns) {
            // SELECT @a = x, @b = y: the last row's values.
            if (!rs.rows.empty()) {
                const auto row = rs.rows.back();
                for (size_t i = 0; i < spec->items.size(); ++i) {
                    auto it = vars.find(Lower(spec->items[i].var));
                    if (it == vars.end())
                        Raise("Must declare the scalar variable \"" + spec->items[i].var + "\".", stmtText, 137);
                    it->second.value = AsDeclared(row[i], it->second.type);
                }
            }
            return Flow::Next;
        }
        out.sets.push_back(std::move(rs));
        return Flow::Next;
    }
    case SK::Insert: {
        const ServerTable* t = Table(st.target.back());
        if (!t) Raise("no such table: " + st.target.back(), stmtText, 208);
        std::string sql = "INSERT INTO " + t->Sql();
        std::vector<const ServerColumn*> cols;
        if (!st.cols.empty()) {
            sql += " (";
            for (size_t i = 0; i < st.cols.size(); ++i) {
                const ServerColumn* c = t->Find(st.cols[i]);
                if (!c) Raise("no such column: " + st.cols[i], stmtText, 207);
                cols.push_back(c);
                sql += (i ? ", " : "") + PgQuote(c->name);
            }
            sql += ")";
        } else {
            // Without a list the values fill the columns other than the identity.
            const std::string identity = IdentityColumn(t->name);
            sql += " (";
            for (const ServerColumn& c : t->cols) {
                if (c.name == identity) continue;
                sql += (cols.empty() ? "" : ", ") + PgQuote(c.name);
                cols.push_back(&c);
            }
            sql += ")";
        }
        if (st.defaultValues) {
            sql = "INSERT INTO " + t->Sql() + " DEFAULT VALUES";   // (which names no columns)
        } else if (st.query) {
            // Each column of the query's rows kept as its column keeps a value.
            std::vector<ColHint> hints;
            const std::string query = w.Query_(*st.query, &hints);
            bool plain = hints.size() != cols.size();
            std::string names, kept;
            for (size_t i = 0; !plain && i < cols.size(); ++i) {
                if (hints[i].star) plain = true;
                const std::string name = PgQuote("c" + std::to_string(i + 1));
                names += (i ? ", " : "") + name;
                kept += (i ? ", " : "") + Stored(w, "q." + name, hints[i].type, cols[i]->type, nullptr);
            }
            sql += plain ? " " + query : " SELECT " + kept + " FROM (" + query + ") AS q (" + names + ")";
        } else {
            if (!st.cols.empty() || !IdentityColumn(t->name).empty())
                if (const std::string why = ValuesMismatch(st.values, cols.size()); !why.empty()) Raise(why, stmtText);
            sql += " VALUES ";
            for (size_t r = 0; r < st.values.size(); ++r) {
                sql += r ? ", (" : "(";
                for (size_t i = 0; i < st.values[r].size(); ++i) {
                    const Expr& x = st.values[r][i];
                    sql += (i ? ", " : "") + (i < cols.size() && x.k != EK::Default ? Stored(w, x, cols[i]->type)
                                                                                    : w.Cond(x));
                }
                sql += ")";
            }
        }
        rowCount = out.rowsAffected = Run(sql, binds, nullptr, nullptr, stmtText);
        // Values given to the identity move it on past the largest of them,
        // as T-SQL's identity does after SET IDENTITY_INSERT.
        const std::string identity = st.cols.empty() ? std::string() : IdentityColumn(t->name);
        if (!identity.empty() && std::any_of(cols.begin(), cols.end(), [&](const ServerColumn* c) { return c->name == identity; })) {
            std::vector<Bound> names{{false, t->Sql()}, {false, identity}};
            Run("SELECT setval(q.seq, x.m) FROM (SELECT pg_get_serial_sequence($1, $2)::regclass AS seq) AS q, "
                "(SELECT max(" + PgQuote(identity) + ")::bigint AS m FROM " + t->Sql() + ") AS x, pg_sequences AS s "
                "WHERE format('%I.%I', s.schemaname, s.sequencename)::regclass = q.seq AND x.m >= "
                "coalesce(s.last_value + s.increment_by, s.start_value)",
                names, nullptr, nullptr, stmtText);
        }
        return Flow::Next;
    }
    case SK::Update: {
        if (!st.from.empty()) {
            // UPDATE ... FROM: the rows of the join, each with its values,
            // written to the target's rows they name.
            const ServerTable* t = nullptr;
            std::string alias;
            const std::string from = JoinedFrom(st, w, t, alias, stmtText);
            std::string set, values;
            for (size_t i = 0; i < st.sets.size(); ++i) {
                const auto& [lhs, rhs] = st.sets[i];
                if (lhs.k != EK::Column) Unsupported("SET @variable in UPDATE");
                const ServerColumn* c = t->Find(lhs.parts.back());
                if (!c) Raise("no such column: " + lhs.parts.back(), stmtText, 207);
                const std::string v = "tsql_v" + std::to_string(i);
                set += (i ? ", " : "") + PgQuote(c->name) + " = x." + v;
                values += ", " + Stored(w, rhs, c->type) + " AS " + v;
            }
            const std::string sql = "UPDATE " + t->Sql() + " AS tsql_u SET " + set + " FROM (SELECT " + PgQuote(alias) +
                                    ".ctid AS tsql_ctid" + values + from + JoinedWhere(w, st) +
                                    ") AS x WHERE tsql_u.ctid = x.tsql_ctid";
            rowCount = out.rowsAffected = Run(sql, binds, nullptr, nullptr, stmtText);
            return Flow::Next;
        }
        const ServerTable* t = Written(st, w, stmtText);
        std::string sql = "UPDATE " + t->Sql() + " SET ";
        bool first = true;
        for (const auto& [lhs, rhs] : st.sets) {
            if (lhs.k != EK::Column) Unsupported("SET @variable in UPDATE");
            const ServerColumn* c = t->Find(lhs.parts.back());
            if (!c) Raise("no such column: " + lhs.parts.back(), stmtText, 207);
            sql += (first ? "" : ", ") + PgQuote(c->name) + " = " + Stored(w, rhs, c->type);
            first = false;
        }
        sql += TopRows(w, st, *t);
        rowCount = out.rowsAffected = Run(sql, binds, nullptr, nullptr, stmtText);
        return Flow::Next;
    }
    case SK::Delete: {
        if (!st.from.empty()) {
            // DELETE alias FROM a join: the target's rows the join names.
            const ServerTable* t = nullptr;
            std::string alias;
            const std::string from = JoinedFrom(st, w, t, alias, stmtText);
            const std::string sql = "DELETE FROM " + t->Sql() + " AS tsql_u WHERE tsql_u.ctid IN (SELECT " +
                                    PgQuote(alias) + ".ctid" + from + JoinedWhere(w, st) + ")";
            rowCount = out.rowsAffected = Run(sql, binds, nullptr, nullptr, stmtText);
            return Flow::Next;
        }
        const ServerTable* t = Written(st, w, stmtText);
        std::string sql = "DELETE FROM " + t->Sql();
        sql += TopRows(w, st, *t);
        rowCount = out.rowsAffected = Run(sql, binds, nullptr, nullptr, stmtText);
        return Flow::Next;
    }
    case SK::CreateTable: {
        Forget(st.target.back());
        // A table variable is made anew at each DECLARE.
        if (st.word == "table variable")
            Run("DROP TABLE IF EXISTS pg_temp." + PgQuote(st.target.back()), {}, nullptr, nullptr, stmtText);
        Run(CreateTable(st, binds), binds, nullptr, nullptr, stmtText);
        MarkWide(st.target.back(), st.coldefs, stmtText);
        Forget(st.target.back());
        KeyTexts(st.target.back(), stmtText);
        return Flow::Next;
    }
    case SK::CreateIndex: {
        const ServerTable* t = Table(st.target.back());
        if (!t) Raise("no such table: " + st.target.back(), stmtText, 208);
        // A text column is indexed by its key, as it is compared (a unique
        // index refuses a text that differs in trailing spaces only).
        std::string cols;
        for (const std::string& c : st.cols) {
            const size_t blank = c.find(' ');
            const ServerColumn* col = t->Find(c.substr(0, blank));
            const std::string name = PgQuote(col ? col->name : c.substr(0, blank));
            cols += (cols.empty() ? "" : ", ") + (col && col->type.ty == Ty::Text ? TextKey(name) : name) +
                    (blank == std::string::npos ? "" : c.substr(blank));
        }
        Run(std::string(st.unique ? "CREATE UNIQUE INDEX " : "CREATE INDEX ") + PgQuote(st.word) + " ON " + t->Sql() +
                " (" + cols + ")",
            {}, nullptr, nullptr, stmtText);
        // (Its columns are now read by key: what was written of them is written again.)
        Forget(st.target.back());
        return Flow::Next;
    }
    case SK::AlterTable: {
        const ServerTable* t = Table(st.target.back());
        if (!t) Raise("no such table: " + st.target.back(), stmtText, 208);
        if (st.word == "CONSTRAINT CHECK") return Flow::Next;   // constraints are always checked here
        std::string actions;
        if (st.word == "ADD") {
            if (const std::string why = AddedConstraintRefused(st); !why.empty()) throw std::runtime_error(why);
            for (const ColumnDef& c : st.coldefs) {
                // A column that takes NULL is NULL in the rows already there;
                // its default is for the rows to come.
                if (c.def && c.nullable != 1 && !c.pk) {
                    ColumnDef bare = c;
                    bare.def.reset();
                    const std::string with = ColumnSql(c);
                    actions += (actions.empty() ? "ADD COLUMN " : ", ADD COLUMN ") + ColumnSql(bare) + ", ALTER COLUMN " +
                               PgQuote(c.name) + " SET" + with.substr(with.find(" DEFAULT "));
                } else {
                    actions += (actions.empty() ? "ADD COLUMN " : ", ADD COLUMN ") + ColumnSql(c);
                }
            }
            std::vector<std::string> names;
            for (const ServerColumn& c : t->cols) names.push_back(c.name);
            for (const ColumnDef& c : st.coldefs) names.push_back(c.name);
            for (const TableConstraint& k : st.constraints) {
                TableConstraint named = k;
                named.name = AddedKeyName(k, t->name);
                actions += (actions.empty() ? "ADD " : ", ADD ") + ConstraintSql(named, names);
            }
        } else if (st.word == "DROP") {
            for (const std::string& c : st.dropCols) {
                const ServerColumn* col = t->Find(c);
                actions += (actions.empty() ? "DROP COLUMN " : ", DROP COLUMN ") + PgQuote(col ? col->name : c);
            }
            for (const TableConstraint& k : st.constraints)
                actions += (actions.empty() ? "DROP CONSTRAINT " : ", DROP CONSTRAINT ") + PgQuote(k.name);
        } else {
            Unsupported("ALTER TABLE ... " + st.word);
        }
        const std::string table = t->name;
        Run("ALTER TABLE " + t->Sql() + " " + actions, {}, nullptr, nullptr, stmtText);
        // A key dropped takes its texts' index with it (see KeyTexts).
        if (st.word == "DROP")
            for (const TableConstraint& k : st.constraints)
                Run("DROP INDEX IF EXISTS " + PgQuote(k.name + "_key"), {}, nullptr, nullptr, stmtText);
        if (st.word == "ADD") MarkWide(table, st.coldefs, stmtText);
        // A key added to a table is an index of the catalog's, marked 'added'.
        if (st.word == "ADD")
            for (const TableConstraint& k : st.constraints)
                Run("COMMENT ON INDEX " + PgQuote(AddedKeyName(k, table)) + " IS 'added'", {}, nullptr, nullptr, stmtText);
        Forget(table);
        Forget(st.target.back());
        if (st.word == "ADD") KeyTexts(table, stmtText);
        return Flow::Next;
    }
    case SK::CreateView: {
        std::string sql = "CREATE VIEW " + PgQuote(st.target.back());
        // ALTER VIEW: the view made again of its new definition.
        std::string drop;
        if (st.word == "alter") {
            const ServerTable* old = Table(st.target.back());
            if (!old || !Strings("SELECT 1 FROM pg_class WHERE relkind = 'v' AND relname = $1", old->name).size())
                Raise("no such table: " + st.target.back(), stmtText, 208);
            drop = "DROP VIEW " + old->Sql();
            sql = "CREATE VIEW " + PgQuote(old->name);
        }
        if (!st.cols.empty()) {
            sql += " (";
            for (size_t i = 0; i < st.cols.size(); ++i) sql += (i ? ", " : "") + PgQuote(st.cols[i]);
            sql += ")";
        }
        sql += " AS " + w.Query_(*st.query, nullptr);
        if (!binds.empty()) Unsupported("A variable in a view");
        if (drop.empty()) {
            Run(sql, {}, nullptr, nullptr, stmtText);
        } else {
            // The old definition stays if the new one fails.
            AllOrNothing([&] {
                Run(drop, {}, nullptr, nullptr, stmtText);
                Run(sql, {}, nullptr, nullptr, stmtText);
            });
        }
        Forget();
        return Flow::Next;
    }
    case SK::Drop: {
        if (st.word != "table" && st.word != "view") Unsupported("DROP " + st.word);
        for (const auto& n : st.names) {
            const ServerTable* t = Table(n.back());
            if (!t) {
                if (st.ifExists) continue;
                Raise("no such table: " + n.back(), stmtText, 3701);
            }
            const std::string dropped = t->name;
            Run((st.word == "view" ? "DROP VIEW " : "DROP TABLE ") + t->Sql(), {}, nullptr, nullptr, stmtText);
            Forget(dropped);
            Forget(n.back());
        }
        return Flow::Next;
    }
    case SK::Truncate: {
        const ServerTable* t = Table(st.target.back());
        if (!t) Raise("no such table: " + st.target.back(), stmtText, 208);
        // (T-SQL numbers the rows anew.)
        Run("TRUNCATE TABLE " + t->Sql() + " RESTART IDENTITY", {}, nullptr, nullptr, stmtText);
        return Flow::Next;
    }
    default: Unsupported("This statement");
    }
}

// THROW number, message, state: an error of that number that ends the
// batch; THROW alone raises again the error a CATCH block handles.
void PgSession::Throw(const Stmt& st, const std::string& stmtText) {
    SqlError e;
    if (st.values[0].empty()) {
        if (catching.empty()) Raise("THROW without parameters must be inside a CATCH block.", stmtText);
        e = catching.back();
        e.endsBatch = true;
    } else {
        auto whole = [&](const Expr& x) {
            const vb::Variant v = Scalar(x, stmtText);
            return v.IsNull() || v.IsString() ? int64_t(-1) : int64_t(v.ToDouble());
        };
        const vb::Variant message = Scalar(st.values[0][1], stmtText);
        try {
            e = ThrownError(whole(st.values[0][0]), message.IsString() ? message.ToString() : std::string(),
                            whole(st.values[0][2]));
        } catch (const std::invalid_argument& refused) {
            Raise(refused.what(), stmtText);
        }
    }
    e.detail.clear();
    e.statement = stmtText;
    lastError_ = std::move(e);
    throw vb::Error(kErrCommand, "PostgreSQL", lastError_.message + (stmtText.empty() ? "" : "\nSQL: " + stmtText));
}

// A batch run inside this one (EXEC of a text, sp_executesql): its sets
// join this batch's, and where this batch keeps its errors in place, so do
// the inner one's (one that ends the batch ends this one too). An inner
// batch that fails (under TRY) still hands on the sets it made before its error.
void PgSession::RunInner(const std::string& sql, std::vector<Param>& params, BatchResult& out) {
    const bool placed = errorsGo != ErrorsGo::Raised && tryDepth == 0;
    std::vector<ResultSet>* const outerSink = std::exchange(setsOfFailed, &out.sets);
    BatchResult inner;
    try {
        inner = Execute(sql, params, placed ? ErrorsGo::InPlace : ErrorsGo::Raised);
    } catch (...) {
        setsOfFailed = outerSink;
        Forget();
        throw;
    }
    setsOfFailed = outerSink;
    Forget();
    const size_t base = out.sets.size();
    for (ResultSet& rs : inner.sets) out.sets.push_back(std::move(rs));
    if (inner.rowsAffected >= 0) out.rowsAffected = inner.rowsAffected;
    for (PlacedError& e : inner.errors) {
        if (!EndsStatementOnly(e.error)) {
            lastError_ = e.error;
            throw vb::Error(kErrCommand, "PostgreSQL",
                            lastError_.message + (lastError_.statement.empty() ? "" : "\nSQL: " + lastError_.statement));
        }
        out.errors.push_back(PlacedError{base + e.beforeSet, std::move(e.error)});
    }
}

void PgSession::RunExec(const Stmt& st, const std::string& text, BatchResult& out) {
    const std::string stmtText = st.end > st.begin && st.end <= text.size() ? text.substr(st.begin, st.end - st.begin) : std::string();
    std::vector<Param> params;
    if (IEquals(st.proc, "sp_executesql")) {
        std::string sql;
        if (!SpExecuteSqlCall(st, [&](const Expr& x) { return Scalar(x, stmtText); },
                              [&](const std::string& why) { Raise(why, stmtText); }, sql, params))
            return;
        RunInner(sql, params, out);
        return;
    }
    for (const ExecArg& a : st.args) {
        Param p;
        p.name = a.name;
        p.value = Scalar(a.value, stmtText);
        p.direction = a.output ? ParamInputOutput : ParamInput;
        params.push_back(std::move(p));
    }
    BatchResult inner = ExecProc(st.proc, params);
    for (ResultSet& rs : inner.sets) out.sets.push_back(std::move(rs));
    for (size_t i = 0; i < st.args.size(); ++i) {
        const ExecArg& a = st.args[i];
        if (!a.output || a.value.k != EK::Var) continue;
        auto it = vars.find(Lower(a.value.s));
        if (it != vars.end()) it->second.value = AsDeclared(params[i].value, it->second.type);
    }
    if (!st.retVar.empty()) {
        auto it = vars.find(Lower(st.retVar));
        if (it != vars.end()) it->second.value = vb::Variant(inner.returnValue);
    }
    out.returnValue = inner.returnValue;
}

BatchResult PgSession::ExecProc(std::string_view name, std::vector<Param>& params) {
    std::string bare(name);
    const size_t dot = bare.rfind('.');
    if (dot != std::string::npos) bare = bare.substr(dot + 1);
    if (bare.size() >= 2 && bare.front() == '[' && bare.back() == ']') bare = bare.substr(1, bare.size() - 2);
    if (!HasProcedure(bare)) Raise("Could not find stored procedure '" + bare + "'.", std::string(name), 2812);
    BatchResult result;
    // The registry's procedure of that name, called as a file's session calls it.
    NativeProc proc = FindProcedure(bare);
    ProcCall call{*this, nullptr, params, result.sets, 0};
    try {
        proc(call);
    } catch (const vb::Error& e) {
        if (lastError_.message.empty() || e.Description().find(lastError_.message) == std::string::npos) {
            lastError_.message = e.Description();
            lastError_.detail.clear();
            lastError_.statement = std::string(name);
            lastError_.number = 50000;
        }
        throw;
    }
    for (Param& p : params)
        if (p.direction == ParamReturnValue) p.value = vb::Variant(call.returnValue);
    result.returnValue = call.returnValue;
    return result;
}

void PgSession::RunBatch(const Batch& b, const std::string& text, std::vector<Param>& params, BatchResult& out) {
    vars.clear();
    positional.clear();
    for (const Param& p : params) {
        if (!p.name.empty() && p.name[0] == '@') {
            Var v;
            v.type = TypeOfValue(p.value);
            v.value = p.value;
            vars[Lower(p.name)] = v;
        } else {
            positional.push_back(&p);
        }
    }
    for (const Stmt& st : b.stmts) {
        if (RunStmt(st, text, out) == Flow::Return) break;
    }
}

std::string PgSession::WrittenKey(const std::string& statement) const {
    std::string key = statement;
    for (const Param* p : positional) {
        const Bound b = BindText(p->value);
        key += '\x1f' + TypeOfValue(p->value).name + (b.null ? "\x1e" : "\x1d" + b.text);
    }
    return key;
}

std::shared_ptr<const std::vector<Batch>> PgSession::Parsed(const std::string& text) {
    if (auto it = parsed_.find(text); it != parsed_.end()) return it->second;
    std::shared_ptr<const std::vector<Batch>> batches;
    try {
        batches = std::make_shared<const std::vector<Batch>>(ParseText(text));
    } catch (const SyntaxError& e) {
        Raise(e.what(), text);   // numbered by its words (102, 125, 191, ...)
    }
    // (A long script, run once as a rule, is not kept.)
    constexpr size_t kKept = 64, kLongest = 64 * 1024;
    if (text.size() > kLongest) return batches;
    if (parsed_.size() >= kKept) parsed_.clear();
    parsed_.emplace(text, batches);
    return batches;
}

BatchResult PgSession::Execute(std::string_view tsql, std::vector<Param>& params, ErrorsGo errors) {
    lastError_ = SqlError{};
    // A procedure's texts run inside the caller's batch: its variables stay;
    // a statement-ending error of a batch run inside this one is its own.
    struct Keep {
        PgSession& s;
        std::map<std::string, Var> vars;
        std::vector<const Param*> positional;
        std::optional<Pending> pending;
        ErrorsGo go;
        std::vector<ResultSet>* sink;
        ~Keep() {
            s.vars = std::move(vars);
            s.positional = std::move(positional);
            s.pending = std::move(pending);
            s.errorsGo = go;
            s.setsOfFailed = sink;
        }
    } keep{*this, vars, positional, std::move(pending), errorsGo, setsOfFailed};
    pending.reset();
    errorsGo = errors;
    // This batch's own sink is for batches run inside it.
    std::vector<ResultSet>* const sink = std::exchange(setsOfFailed, nullptr);
    BatchResult out;
    auto handOn = [&] {
        if (sink)
            for (ResultSet& rs : out.sets) sink->push_back(std::move(rs));
    };
    // Statements know their place in the whole text.
    const std::string whole(tsql);
    const std::shared_ptr<const std::vector<Batch>> batches = Parsed(whole);
    for (const Batch& b : *batches) {
        try {
            try {
                RunBatch(b, whole, params, out);
            } catch (const vb::Error&) {
                throw;
            } catch (const std::exception& e) {
                Raise(e.what(), b.text);
            }
        } catch (const vb::Error&) {
            if (errors == ErrorsGo::Raised || (errors == ErrorsGo::AfterFirstSet && out.sets.empty())) {
                handOn();
                throw;
            }
            out.errors.push_back(PlacedError{out.sets.size(), lastError_});
            break;
        }
    }
    if (!out.errors.empty()) {
        lastError_ = out.errors.front().error;
        if (errors == ErrorsGo::AfterFirstSet && out.errors.front().beforeSet == 0) {
            const std::string& statement = lastError_.statement;
            throw vb::Error(kErrCommand, "PostgreSQL",
                            lastError_.message + (statement.empty() ? "" : "\nSQL: " + statement));
        }
    }
    if (pending) {
        lastError_ = pending->error;
        handOn();
        throw vb::Error(pending->raised);
    }
    return out;
}

}  // namespace

std::unique_ptr<Target> OpenServer(const std::vector<std::pair<std::string, std::string>>& keywords) {
    std::vector<const char*> keys, values;
    for (const auto& [k, v] : keywords) {
        keys.push_back(k.c_str());
        values.push_back(v.c_str());
    }
    keys.push_back("client_encoding");
    values.push_back("UTF8");
    keys.push_back("fallback_application_name");
    values.push_back("qel");
    keys.push_back(nullptr);
    values.push_back(nullptr);
    PGconn* c = PQconnectdbParams(keys.data(), values.data(), 0);
    if (!c) throw ServerOpenError("out of memory", "08001");
    if (PQstatus(c) != CONNECTION_OK) {
        std::string message = PQerrorMessage(c);
        while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
        PQfinish(c);
        const bool login = message.find("password") != std::string::npos ||
                           message.find("authentication") != std::string::npos;
        throw ServerOpenError(message, login ? "28P01" : "08001");
    }
    const PlannerOwned owned = SetSessionDefaults(c);
    auto s = std::make_unique<PgSession>(c, owned);
    s->ReadLibraryVersion();
    return s;
}

}  // namespace ado::tsql
