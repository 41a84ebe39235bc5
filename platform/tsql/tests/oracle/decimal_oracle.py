#!/usr/bin/env python3
"""Expected answers for the adapter's random decimal test, worked out with
Python's decimal module from T-SQL's documented precision, scale and
rounding rules (not from the adapter's code).

    decimal_oracle.py <seed> <count> > decimal_oracle.txt

Lines:
    seed <n>
    expr <sql expression>\t<p>,<s>\t<value or E8115 / E8134>
    table <create table statement>
    row <insert statement>
    query <select>\t<expected rows joined by ;>
    mixtable <create table statement>     (a table of two decimal columns of different types)
    mixrow <insert statement>
    mixset <select>\t<p>,<s>\t<expected values of its one column joined by ;>
"""
import random
import sys
from decimal import Decimal, localcontext, ROUND_HALF_UP, ROUND_DOWN

CTX_PREC = 200


def reduce(p, s):
    # Past 38 digits the scale gives way to the whole part, down to 6 places.
    if p <= 38:
        return p, s
    whole = p - s
    return 38, min(s, max(38 - whole, 6))


def result_type(op, p1, s1, p2, s2):
    if op in '+-':
        s = max(s1, s2)
        p = s + max(p1 - s1, p2 - s2) + 1
    elif op == '*':
        p, s = p1 + p2 + 1, s1 + s2
    elif op == '/':
        s = max(6, s1 + p2 + 1)
        p = p1 - s1 + s2 + s
    else:  # %
        s = max(s1, s2)
        p = min(p1 - s1, p2 - s2) + s
    return reduce(p, s)


def value(op, a, b, s):
    with localcontext() as c:
        c.prec = CTX_PREC
        q = Decimal(1).scaleb(-s)
        if op == '+':
            return (a + b).quantize(q, rounding=ROUND_HALF_UP)
        if op == '-':
            return (a - b).quantize(q, rounding=ROUND_HALF_UP)
        if op == '*':
            return (a * b).quantize(q, rounding=ROUND_HALF_UP)
        if b == 0:
            raise ZeroDivisionError
        if op == '/':
            return (a / b).quantize(q, rounding=ROUND_DOWN)
        return (a % b).quantize(q, rounding=ROUND_HALF_UP)


def fits(v, p, s):
    return abs(v) < Decimal(10) ** (p - s)


def random_value(rng, p, s):
    digits = rng.randint(1, p)
    n = rng.randrange(10 ** (digits - 1), 10 ** digits) if digits > 1 else rng.randrange(0, 10)
    if rng.random() < 0.4:
        n = -n
    with localcontext() as c:
        c.prec = CTX_PREC
        return Decimal(n).scaleb(-s)


def literal(v, s):
    return format(v, 'f') if s > 0 else str(int(v))


def random_type(rng):
    p = rng.choice([1, 2, 5, 9, 10, 12, 15, 16, 17, 18, 19, 20, 24, 28, 30, 34, 38])
    return p, rng.randint(0, p)


def leaf(rng):
    p, s = random_type(rng)
    v = random_value(rng, p, s)
    return 'CAST(%s AS decimal(%d,%d))' % (literal(v, s), p, s), p, s, v


def node(rng, depth):
    if depth == 0 or rng.random() < 0.3:
        return leaf(rng)
    op = rng.choice('+-*/%')
    l = node(rng, depth - 1)
    r = node(rng, depth - 1)
    p, s = result_type(op, l[1], l[2], r[1], r[2])
    if isinstance(l[3], str) or isinstance(r[3], str):
        # The left operand's error comes first.
        return '(%s %s %s)' % (l[0], op, r[0]), p, s, l[3] if isinstance(l[3], str) else r[3]
    try:
        v = value(op, l[3], r[3], s)
    except ZeroDivisionError:
        return '(%s %s %s)' % (l[0], op, r[0]), p, s, 'E8134'
    if not fits(v, p, s):
        v = 'E8115'
    return '(%s %s %s)' % (l[0], op, r[0]), p, s, v


def quotient_operands(rng):
    """The types of a quotient's operands, the quotient's type, and a
    divisor B of the divisor's precision, prime to 10."""
    p2 = rng.choice([5, 9, 12, 18, 19, 24, 28, 30, 38])
    s2 = rng.randint(0, min(p2, 12))
    p1 = rng.choice([12, 18, 20, 24, 28, 38])
    s1 = rng.randint(0, min(p1, 12))
    p, s = result_type('/', p1, s1, p2, s2)
    B = rng.randrange(10 ** (p2 - 1), 10 ** p2)
    while B % 2 == 0 or B % 5 == 0:
        B -= 1
    return p1, s1, p2, s2, p, s, B


def signed_operands(rng, A, s1, B, s2):
    """A and B at their scales, each negative at random."""
    with localcontext() as c:
        c.prec = CTX_PREC
        return (Decimal(A if rng.random() < 0.6 else -A).scaleb(-s1),
                Decimal(B if rng.random() < 0.6 else -B).scaleb(-s2))


def union_type(p1, s1, p2, s2):
    # UNION, DISTINCT over a UNION ALL and GROUP BY over it: the type both
    # sides are converted to.
    s = max(s1, s2)
    return reduce(s + max(p1 - s1, p2 - s2), s)


def at_scale(v, s):
    # A decimal converted to a smaller scale is rounded half away from zero.
    with localcontext() as c:
        c.prec = CTX_PREC
        return v.quantize(Decimal(1).scaleb(-s), rounding=ROUND_HALF_UP)


def mixed_scales(rng, out):
    """Tables of two decimal columns of different precision and scale: a
    UNION of the two, a DISTINCT and a GROUP BY of their UNION ALL work at the
    union's type, so values that round alike there are one row."""
    pairs = [((38, 10), (38, 2)), ((38, 12), (20, 0)), ((28, 8), (38, 1)), ((10, 4), (12, 1)),
             ((18, 6), (38, 30)), ((16, 2), (16, 10)), ((38, 20), (38, 19)), ((5, 1), (38, 36))]
    for k, ((p1, s1), (p2, s2)) in enumerate(pairs, 1):
        p, s = union_type(p1, s1, p2, s2)
        # Values whose whole part fits every type involved.
        whole = min(p1 - s1, p2 - s2, p - s)
        xs, ys = [], []
        coarse = min(s1, s2, s)
        for _ in range(12):
            digits = rng.randint(0, min(whole, 20))
            w = rng.randrange(0, 10 ** digits) if digits else 0
            with localcontext() as c:
                c.prec = CTX_PREC
                centre = Decimal(w) + Decimal(rng.randrange(0, 10 ** coarse)).scaleb(-coarse)
                if rng.random() < 0.3:
                    centre = -centre
                if rng.random() < 0.6:
                    # x and y round alike at the union's scale: x stands off
                    # the centre by less than half its last place (or by
                    # just half, which rounds away from zero).
                    half = Decimal(5).scaleb(-s - 1)
                    off = Decimal(rng.randrange(0, 10 ** max(0, s1 - s))).scaleb(-s1) * rng.choice([1, -1])
                    if abs(off) >= half:
                        off = half * (1 if off > 0 else -1) if rng.random() < 0.3 else Decimal(0)
                    x, y = at_scale(centre + off, s1), at_scale(centre, s2)
                else:
                    x = at_scale(centre + Decimal(rng.randrange(0, 10 ** s1)).scaleb(-s1), s1)
                    y = at_scale(centre + Decimal(rng.randrange(0, 10 ** s2)).scaleb(-s2), s2)
            if rng.random() < 0.25 and xs:
                x = xs[rng.randrange(len(xs))]                     # repeats within a column
            xs.append(x)
            ys.append(y)
        table = 't_Mix%d' % k
        out.append('mixtable create table %s (id int, x decimal(%d,%d), y decimal(%d,%d))' % (table, p1, s1, p2, s2))
        for i, (x, y) in enumerate(zip(xs, ys), 1):
            out.append('mixrow insert %s values (%d, %s, %s)' % (table, i, literal(x, s1), literal(y, s2)))
        both = sorted({at_scale(v, s) for v in xs + ys})
        want = ';'.join(literal(v, s) for v in both)
        out.append('mixset select v from (select x as v from %s union select y from %s) u order by v\t%d,%d\t%s'
                   % (table, table, p, s, want))
        out.append('mixset select distinct v from (select x as v from %s union all select y from %s) a order by v\t%d,%d\t%s'
                   % (table, table, p, s, want))
        out.append('mixset select v from (select x as v from %s union all select y from %s) a group by v order by v\t%d,%d\t%s'
                   % (table, table, p, s, want))


def sixteen_digits(rng, out):
    """Decimals of exactly 16 significant digits at every place of the point,
    given as literals, cast, stored and read back: each is its digits."""
    out.append('table create table t_Sixteen (id int, a decimal(16,%d), b decimal(38,%d))' % (6, 16))
    rows = []
    for i in range(1, 25):
        places = rng.randint(0, 16)
        n = rng.randrange(10 ** 15, 10 ** 16)
        if n % 10 == 0:
            n += 1                                   # 16 digits without a trailing zero
        if rng.random() < 0.4:
            n = -n
        with localcontext() as c:
            c.prec = CTX_PREC
            v = Decimal(n).scaleb(-places)
        out.append('expr CAST(%s AS decimal(%d,%d))\t%d,%d\t%s' % (literal(v, places), max(16, places), places,
                                                                  max(16, places), places, literal(v, places)))
        out.append('expr CAST(%s AS decimal(38,%d))\t38,%d\t%s' % (literal(v, places), places, places, literal(v, places)))
        rows.append(v)
    # A decimal(16,6) column holds 16 digits with six places; b holds any of them.
    stored = []
    for i in range(1, 13):
        n = rng.randrange(10 ** 15, 10 ** 16)
        if n % 10 == 0:
            n += 1
        with localcontext() as c:
            c.prec = CTX_PREC
            a = Decimal(n if rng.random() < 0.6 else -n).scaleb(-6)
        b = rows[rng.randrange(len(rows))]
        stored.append((i, a, b))
        out.append('row insert t_Sixteen values (%d, %s, %s)' % (i, literal(a, 6), literal(b, 16)))
    out.append('mixset select a from t_Sixteen order by id\t16,6\t' + ';'.join(literal(a, 6) for _, a, _ in stored))
    out.append('mixset select b from t_Sixteen order by id\t38,16\t' + ';'.join(literal(b, 16) for _, _, b in stored))
    out.append('mixset select a + 0 as v from t_Sixteen order by id\t17,6\t' + ';'.join(literal(a, 6) for _, a, _ in stored))


def main():
    seed, count = int(sys.argv[1]), int(sys.argv[2])
    rng = random.Random(seed)
    out = ['seed %d' % seed]
    for _ in range(count):
        sql, p, s, v = node(rng, rng.randint(1, 3))
        if isinstance(v, str):
            # An error inside decides the whole.
            out.append('expr %s\t%d,%d\t%s' % (sql, p, s, v))
        else:
            out.append('expr %s\t%d,%d\t%s' % (sql, p, s, literal(v, s)))

    # Quotients next to a place where they are cut: the exact quotient times
    # 10^scale is a whole number and 1/D, or one less 1/D, for the largest D
    # the operands allow (the divisor's digits), so that a quotient rounded
    # a few places past its scale would step over the cut.
    near = random.Random(seed + 1)
    for _ in range(count // 10):
        p1, s1, p2, s2, p, s, B = quotient_operands(near)
        e = s + s2 - s1
        m, d = (10 ** e, B) if e >= 0 else (1, B * 10 ** -e)
        r = pow(m, -1, d)
        A = (-r) % d if near.random() < 0.7 else r
        A += d * near.randrange(0, max(1, (10 ** p1 - A) // d))
        if A >= 10 ** p1:
            continue
        a, b = signed_operands(near, A, s1, B, s2)
        v = value('/', a, b, s)
        sql = '(CAST(%s AS decimal(%d,%d)) / CAST(%s AS decimal(%d,%d)))' % (literal(a, s1), p1, s1, literal(b, s2), p2, s2)
        out.append('expr %s\t%d,%d\t%s' % (sql, p, s, literal(v, s) if fits(v, p, s) else 'E8115'))

    # Quotients rounded to fewer places than their scale, next to the
    # midpoint of a rounding: the exact quotient times 10^places is a whole
    # number and a half, less or more the least step the operands allow (or
    # on it), so that a quotient rounded a few places past `places` would
    # round the other way. T-SQL cuts the quotient at its scale, then rounds.
    mid = random.Random(seed + 2)
    for _ in range(count // 10):
        p1, s1, p2, s2, p, s, B = quotient_operands(mid)
        k = mid.randint(0, min(s - 1, 8))
        e = s2 + k - s1
        m, d = (10 ** e, B) if e >= 0 else (1, B * 10 ** -e)
        # m * A / d stands off a midpoint by the least step: A * m = (d + 1) / 2
        # or (d - 1) / 2 modulo d where d is odd, d / 2 + 1 or - 1 where even;
        # on it, for an even d, where A * m = d / 2.
        if d % 2:
            target = (d + 1) // 2 if mid.random() < 0.5 else (d - 1) // 2
        else:
            target = d // 2 + mid.choice([-1, 0, 1])
        A = target * pow(m, -1, d) % d if e >= 0 else target % d
        A += d * mid.randrange(0, max(1, (10 ** p1 - A) // d))
        if A >= 10 ** p1 or A == 0:
            continue
        a, b = signed_operands(mid, A, s1, B, s2)
        v = value('/', a, b, s)
        with localcontext() as c:
            c.prec = CTX_PREC
            r = v.quantize(Decimal(1).scaleb(-k), rounding=ROUND_HALF_UP).quantize(Decimal(1).scaleb(-s))
        sql = 'ROUND(CAST(%s AS decimal(%d,%d)) / CAST(%s AS decimal(%d,%d)), %d)' % (
            literal(a, s1), p1, s1, literal(b, s2), p2, s2, k)
        out.append('expr %s\t%d,%d\t%s' % (sql, p, s, literal(r, s) if fits(v, p, s) and fits(r, p, s) else 'E8115'))

    # Stored columns of every precision and scale, read back and met by
    # each other in arithmetic.
    cols = [(p, s) for p in range(1, 39) for s in range(0, p + 1)]
    stored = []
    for i in range(1, 4):
        stored.append([random_value(rng, p, s) for p, s in cols])
    out.append('columns create table t_Cols (id int, %s)' % ', '.join('c%d_%d decimal(%d,%d)' % (p, s, p, s) for p, s in cols))
    for i, vals in enumerate(stored, 1):
        out.append('colrow insert t_Cols values (%d, %s)' % (i, ', '.join(literal(v, s) for v, (p, s) in zip(vals, cols))))
        out.append('colread %d\t%s' % (i, ';'.join(literal(v, s) for v, (p, s) in zip(vals, cols))))
    for _ in range(count // 2):
        a, b = rng.randrange(len(cols)), rng.randrange(len(cols))
        op = rng.choice('+-*/%')
        (p1, s1), (p2, s2) = cols[a], cols[b]
        p, s = result_type(op, p1, s1, p2, s2)
        got = []
        for vals in stored:
            try:
                v = value(op, vals[a], vals[b], s)
                got.append(literal(v, s) if fits(v, p, s) else 'E8115')
            except ZeroDivisionError:
                got.append('E8134')
        errors = [g for g in got if g.startswith('E')]
        sql = 'select c%d_%d %s c%d_%d as v from t_Cols order by id' % (p1, s1, op, p2, s2)
        out.append('colexpr %s\t%d,%d\t%s' % (sql, p, s, errors[0] if errors else ';'.join(got)))

    # A table of long and short decimals and bigints.
    rows = []
    for i in range(1, 61):
        a = random_value(rng, 38, 10) if rng.random() < 0.5 else random_value(rng, 12, 10)
        if rng.random() < 0.2 and rows:
            a = rows[rng.randrange(len(rows))][1]      # repeats, for GROUP BY and DISTINCT
        b = random_value(rng, 18, 2)
        if b == 0:
            b = Decimal('1.00')
        c = rng.randint(-10 ** 18, 10 ** 18)
        rows.append((i, a, b, c))
    out.append('table create table t_Rand (id int, a decimal(38,10), b decimal(18,2), c bigint)')
    for r in rows:
        out.append('row insert t_Rand values (%d, %s, %s, %d)' % (r[0], literal(r[1], 10), literal(r[2], 2), r[3]))

    def ids(rs):
        return ';'.join(str(r[0]) for r in rs)
    # ORDER BY value, ties by id.
    out.append('query select id from t_Rand order by a, id\t' + ids(sorted(rows, key=lambda r: (r[1], r[0]))))
    out.append('query select id from t_Rand order by a desc, id\t' + ids(sorted(rows, key=lambda r: (-r[1], r[0]))))
    with localcontext() as c:
        c.prec = CTX_PREC
        ratio = {r[0]: (r[1] / r[2]) for r in rows}
    # a / b is decimal(38, s): truncated quotients at that scale order as the exact ones do up to ties.
    p, s = result_type('/', 38, 10, 18, 2)
    with localcontext() as c:
        c.prec = CTX_PREC
        q = {k: v.quantize(Decimal(1).scaleb(-s), rounding=ROUND_DOWN) for k, v in ratio.items()}
    out.append('query select id from t_Rand order by a / b, id\t' + ids(sorted(rows, key=lambda r: (q[r[0]], r[0]))))
    out.append('query select id from t_Rand order by c, id\t' + ids(sorted(rows, key=lambda r: (r[3], r[0]))))
    # IN with values written at another scale.
    pick = rng.sample(rows, 5)
    # Each written with more places than the column keeps, within 38 digits.
    lits = ', '.join(format(r[1], 'f') + '0' * min(4, 38 - len(format(abs(r[1]), 'f').replace('.', '').lstrip('0')))
                     for r in pick)
    want = sorted({r[0] for r in rows if any(r[1] == x[1] for x in pick)})
    out.append('query select id from t_Rand where a in (%s) order by id\t%s' % (lits, ';'.join(map(str, want))))
    # GROUP BY, DISTINCT and UNION count values, not their texts.
    distinct_a = len({r[1] for r in rows})
    out.append('query select count(*) from (select a from t_Rand group by a) g\t%d' % distinct_a)
    out.append('query select count(*) from (select distinct a from t_Rand) d\t%d' % distinct_a)
    out.append('query select count(distinct a) from t_Rand\t%d' % distinct_a)
    both = {r[1] for r in rows} | {Decimal(r[3]) for r in rows}
    out.append('query select count(*) from (select a from t_Rand union select c from t_Rand) u\t%d' % len(both))
    # A parameter meeting the long values.
    out.append('query select id from t_Rand where a < ? order by id\t' + ';'.join(str(r[0]) for r in rows if r[1] < 0))
    mixed_scales(random.Random(seed + 3), out)
    sixteen_digits(random.Random(seed + 4), out)
    # SUM and AVG of the long decimals keep every digit: SUM at the column's
    # scale, AVG at max(scale, 6), the sum divided by the count and cut
    # there as a decimal division is (over values whose sum fits the type).
    bound = Decimal(10) ** 26
    within = [r for r in rows if abs(r[1]) < bound]
    where = ' where a > -%s and a < %s' % (bound, bound)
    with localcontext() as c:
        c.prec = CTX_PREC
        total_a = sum(r[1] for r in within)
        total_b = sum(r[2] for r in rows)
        avg_a = (total_a / len(within)).quantize(Decimal(1).scaleb(-10), rounding=ROUND_DOWN)
        avg_b = (total_b / len(rows)).quantize(Decimal(1).scaleb(-6), rounding=ROUND_DOWN)
    out.append('mixset select sum(a) as v from t_Rand%s\t38,10\t%s' % (where, literal(total_a, 10)))
    out.append('mixset select avg(a) as v from t_Rand%s\t38,10\t%s' % (where, literal(avg_a, 10)))
    out.append('mixset select avg(b) as v from t_Rand\t38,6\t%s' % literal(avg_b, 6))
    print('\n'.join(out))


if __name__ == '__main__':
    main()
