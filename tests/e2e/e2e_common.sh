# Sourced by the end-to-end scripts: what they share.

# Exit status that tells ctest the row was skipped (the rows name it as their SKIP_RETURN_CODE).
skip=77

#   needs_own_mount_namespace
# The rows bind the simulated adapter at /dev/ttyUSB0 in a mount namespace of their own, which needs root:
# without it the row is skipped.
needs_own_mount_namespace() {
    if [ "$(id -u)" -ne 0 ] || ! unshare --mount --propagation private true 2>/dev/null; then
        echo "needs root and a mount namespace of its own"
        exit $skip
    fi
}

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
