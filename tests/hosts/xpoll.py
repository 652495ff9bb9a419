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
