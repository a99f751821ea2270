# Shared by the benchmarks: `ratio LABEL VALUE REFERENCE TARGET` prints VALUE / REFERENCE with its
# target ("-" for none) and remembers a miss; a benchmark ends with `exit "$missed"`.
missed=0
ratio() {
    awk -v l="$1" -v a="$2" -v b="$3" -v t="$4" 'BEGIN {
        r = (b > 0) ? a / b : 1e9
        if (t == "-") { printf "%s: ratio %.2f\n", l, r; exit 0 }
        printf "%s: ratio %.2f (target: at most %s)%s\n", l, r, t, (r <= t + 0 ? "" : "  MISSED")
        exit !(r <= t + 0) }' || missed=1
}
