"""Threads sharing one Scene: the package lets one of them into the library at a time."""

import threading

import orvenna

from conftest import run_python


def test_two_threads_adding_strokes_and_building_on_one_scene(library_path):
    # Each thread adds strokes to the group it made and builds, over and over; without
    # the package's lock they meet inside the library (a crash or a heap-corruption
    # abort). Run in its own interpreter so that a crash fails this test alone.
    out = run_python("""
        import threading
        import orvenna

        scene = orvenna.Scene()
        failures = []

        def work(number):
            try:
                for round in range(6):
                    group = scene.add_group(offset=(3.0 * number, 0.0, 0.0))
                    group.resolution = 24
                    for k in range(3):
                        group.add_stroke(orvenna.ellipse((0.2 * k, 0.0), (0.5 + 0.1 * k, 0.3)),
                                         mode="subtract" if k == 2 else "union")
                    scene.build()
                    mesh = group.mesh(final=True)
                    assert len(mesh.vertices) > 0 and len(mesh.faces) > 0
            except Exception as error:
                failures.append(f"thread {number}: {error!r}")

        threads = [threading.Thread(target=work, args=(n,)) for n in range(2)]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        print(len(scene.groups), len(scene.strokes), failures)
    """)
    groups, strokes, failures = out.split(" ", 2)
    assert failures.strip() == "[]", failures
    assert (int(groups), int(strokes)) == (1 + 2 * 6, 2 * 6 * 3)


def test_a_second_thread_waits_for_the_first_ones_call(scene):
    # While one thread is inside the library (here: holds its lock as a call does), a
    # second thread's call waits; it runs once the first lets go.
    lib = scene._lib
    done = threading.Event()

    def add():
        scene.add_stroke(orvenna.circle((0.0, 0.0), 0.5))
        done.set()

    with lib.lock:
        worker = threading.Thread(target=add)
        worker.start()
        assert not done.wait(0.3), "the second thread called into the library while the first was in it"
        assert len(scene.strokes) == 0
    worker.join(10)
    assert done.is_set() and len(scene.strokes) == 1


def test_every_entry_point_holds_the_lock(scene):
    # The entry points of the loaded library hold its lock: a call from another thread
    # waits while this one holds it.
    lib = scene._lib
    result = []
    with lib.lock:
        worker = threading.Thread(target=lambda: result.append(lib.GetGroupCount()))
        worker.start()
        worker.join(0.3)
        assert worker.is_alive() and result == []
    worker.join(10)
    assert result == [1]
