"""A real Dask cluster on this machine (two worker processes) converts every
test file: the outputs equal the program's, byte for byte, and the reports
agree with its --json records."""
import os

import pytest

from support import comparable, program_run

distributed = pytest.importorskip("distributed")


def convert_one(path):
    # Runs on a worker: the module is imported there.
    import vorlanthe
    with open(path, "rb") as f:
        result = vorlanthe.convert(f.read(), division=96)
    return result.output, result.exit_status, result.report


@pytest.mark.cluster
def test_a_local_cluster_converts_every_file_as_the_program_does(program, midi_files):
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True, dashboard_address=None,
                                  silence_logs=40) as cluster, distributed.Client(cluster) as client:
        assert len(client.scheduler_info()["workers"]) == 2
        futures = client.map(convert_one, midi_files)
        results = client.gather(futures)
        workers = {w for w in client.run(os.getpid).values()}
        assert len(workers) == 2
    for path, (output, code, report) in zip(midi_files, results):
        expected_output, expected_code, record, _ = program_run(program, path, ["/T96"])
        assert output == expected_output, path
        assert code == expected_code, path
        assert comparable(report) == comparable(record), path
