"""What the benchmarks in bench/ share: the addresses of the network namespace
they run in, its loopback, the delay relay, a timed run and the results
file."""
import os
import subprocess
import time

PORT = 119
SERVER_HOST = "127.0.0.1"  # the benchmark server, or INN
RELAY_HOST = "127.0.0.2"  # the delay relay in front of it


def loopback_up():
    """A network namespace made by `unshare -n` starts with its loopback down."""
    subprocess.run(["ip", "link", "set", "lo", "up"], check=True)


def start_delay_relay(bench, listen, target, rtt_ms):
    """Starts tessavar_delay_relay from the folder |bench| between |listen|
    and |target| (host, port), holding every chunk half of |rtt_ms| in each
    direction, and returns it once it is ready."""
    relay = subprocess.Popen([os.path.join(bench, "tessavar_delay_relay"), "%s:%d" % listen, "%s:%d" % target,
                              str(int(rtt_ms * 500))], stdout=subprocess.PIPE, text=True)
    if not relay.stdout.readline().startswith("ready"):
        stop(relay)
        raise SystemExit("the delay relay did not start")
    return relay


def stop(process):
    process.terminate()
    process.wait()


def wall_time(argv, **run_options):
    """Seconds that |argv| ran (subprocess.run with |run_options|) and its
    completed process."""
    started = time.monotonic()
    completed = subprocess.run(argv, **run_options)
    return time.monotonic() - started, completed


def write_results(out_dir, name, lines):
    """Prints the table |lines| and writes it to |out_dir|/|name|."""
    text = "\n".join(lines) + "\n"
    print(text)
    os.makedirs(out_dir, exist_ok=True)
    with open(os.path.join(out_dir, name), "w") as f:
        f.write(text)
