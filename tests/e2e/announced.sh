# Sourced by the end-to-end scripts.
#
#   announced LOG PREFIX
# Waits up to 5 s for a line of LOG that begins with PREFIX (a helper started in the background announces
# where it listens) and prints the rest of that line; prints nothing when none came.
announced() {
    for _ in $(seq 100); do
        grep -q "^$2" "$1" && break
        sleep 0.05
    done
    sed -n "s/^$2//p" "$1" | head -n 1
}
