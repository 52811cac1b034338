"""Two Python threads on one Scene, against the library built with ThreadSanitizer.

Each thread adds strokes to a group of its own and builds, over and over, through the
package's serialised calls (its lock, the build's worker thread, the progress polls).
Run by ctest in the tsan build with gcc's libtsan preloaded (the interpreter is not
built with it): any race the sanitizer sees between the threads' calls inside the
library ends the interpreter with its report (halt_on_error). Without the lock the
threads meet inside the library and the sanitizer reports it.

    LD_PRELOAD=libtsan.so.2 ORVENNA_LIBRARY=... PYTHONPATH=python python3 python_lock_tsan.py [--unlocked]

--unlocked replaces the lock with one that holds nothing, to see the sanitizer catch
what the lock prevents (it must then fail)."""
import sys
import threading

import orvenna
from orvenna import _library


class _NoLock:
    def __enter__(self):
        return self

    def __exit__(self, *exc):
        return False

    def acquire(self, *args, **kwargs):
        return True

    def release(self):
        pass


def main() -> int:
    scene = orvenna.Scene()
    if "--unlocked" in sys.argv:
        lib = scene._library()
        nolock = _NoLock()
        lib.lock = nolock
        _library.bind_entry_points(lib, lib._dll, _library.SIGNATURES, lib.path, nolock)
    failures = []
    progress = []

    def work(number: int) -> None:
        try:
            for round in range(3):
                group = scene.add_group(offset=(3.0 * number, 0.0, 0.0))
                group.resolution = 16
                for k in range(3):
                    group.add_stroke(orvenna.ellipse((0.2 * k, 0.0), (0.5 + 0.1 * k, 0.3)),
                                     mode="subtract" if k == 2 else "union")
                scene.build(progress=progress.append)
                mesh = group.mesh(final=True)
                assert len(mesh.vertices) > 0 and len(mesh.faces) > 0
        except Exception as error:
            failures.append(f"thread {number}: {error!r}")

    threads = [threading.Thread(target=work, args=(n,)) for n in range(2)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    if failures:
        print("\n".join(failures))
        return 1
    groups, strokes = len(scene.groups), len(scene.strokes)
    if (groups, strokes) != (1 + 2 * 3, 2 * 3 * 3):
        print(f"{groups} groups and {strokes} strokes instead of 7 and 18")
        return 1
    print(f"two threads: {groups} groups, {strokes} strokes, {len(progress)} progress reports")
    return 0


if __name__ == "__main__":
    sys.exit(main())
