"""What the X display checks share: waiting by polling, and running a tool for its output."""
import subprocess
import time


def poll(what, probe, limit):
    """probe() until it gives something true, which is returned; after limit seconds the check
    fails with what it waited for. A loaded machine only makes it slower."""
    end = time.monotonic() + limit
    while True:
        answer = probe()
        if answer:
            return answer
        if time.monotonic() > end:
            raise SystemExit(f"FAILED: {what}")
        time.sleep(0.2)


def run(*command, env=None):
    """The command's output, or empty text when it fails."""
    result = subprocess.run(command, capture_output=True, text=True, env=env)
    return result.stdout if result.returncode == 0 else ""


def stop(process, limit):
    """Ends a process the check started: terminated, killed when it does not end in time."""
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(timeout=limit)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


def each_plugin(argv, usage, prefix, check, done):
    """check(host, plugin, scratch) for every plug-in of the command line HOST PLUGIN..., each
    in a scratch folder of its own that is removed after it; then prints done."""
    import shutil
    import sys
    import tempfile
    if len(argv) < 3:
        raise SystemExit(usage)
    for plugin in argv[2:]:
        scratch = tempfile.mkdtemp(prefix=prefix)
        try:
            check(argv[1], plugin, scratch)
        finally:
            shutil.rmtree(scratch, ignore_errors=True)
    print(done)
    sys.stdout.flush()
