// SPDX-License-Identifier: MIT
// The quvin package as installed from its tgz, against the build's quvin
// command. Run by ctest with NODE_PATH at the install's node_modules,
// QUVIN_CLI the quvin command and QUVIN_BUILD_LIBRARY the build's quvin.so.
'use strict';

const assert = require('node:assert/strict');
const { execFileSync, spawnSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const test = require('node:test');
const { Worker } = require('node:worker_threads');

// Without the install (npm install found no registry) the suite says
// SKIPPED, or fails under CI=true.
try {
    require.resolve('quvin');
} catch (error) {
    if (process.env.CI === 'true') {
        throw error;
    }
    console.log(`SKIPPED: the quvin package is not installed (${error.message.split('\n')[0]})`);
    process.exit(0);
}
const quvin = require('quvin');

const EXAMPLE = '95990913234012345678901234560112310012500';
const BAD_PAIR = '1A' + EXAMPLE.slice(2); // "1A" is no digit pair
const LAYOUTS = { standard: [300, 0], 'fine-reduced': [600, 1], fine: [600, 2] };
const CLI = process.env.QUVIN_CLI;

const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'quvin-node-'));
process.on('exit', () => fs.rmSync(folder, { recursive: true, force: true }));
const at = (name) => path.join(folder, name);

function reference(name) {
    const file = at(`reference-${name}.bmp`);
    if (!fs.existsSync(file)) {
        const [resolution, fineMode] = LAYOUTS[name];
        execFileSync(CLI, [EXAMPLE, file, '--resolution', `${resolution}`, '--fine-mode', `${fineMode}`]);
    }
    return fs.readFileSync(file);
}

// Runs a script in a fresh node (the library is loaded once per process).
function runNode(script, env = {}) {
    const environment = { ...process.env, ...env };
    if (!('QUVIN_LIBRARY' in env)) {
        delete environment.QUVIN_LIBRARY;
    }
    return spawnSync(process.execPath, ['-e', script], { env: environment, encoding: 'utf8' });
}

const MAPPED = `require('quvin').ean128('${EXAMPLE}', '/dev/null');
console.log(require('fs').readFileSync('/proc/self/maps', 'utf8').split('\\n')
    .find((l) => l.includes('quvin.so')).split(/\\s+/).pop());`;

test('installed from the tgz, it loads its own quvin.so', () => {
    const installed = path.dirname(require.resolve('quvin'));
    assert.ok(installed.includes(`${path.sep}node_modules${path.sep}`), installed);
    assert.ok(fs.existsSync(path.join(installed, 'quvin.so')));
    assert.ok(fs.existsSync(path.join(installed, 'index.d.ts')));
    const version = execFileSync(CLI, ['--version'], { encoding: 'utf8' }).trim();
    assert.equal(`quvin ${require('quvin/package.json').version}`, version);
    const run = runNode(MAPPED);
    assert.equal(run.status, 0, run.stderr);
    assert.equal(fs.realpathSync(run.stdout.trim()), fs.realpathSync(path.join(installed, 'quvin.so')));
});

test('QUVIN_LIBRARY names the one file loaded', () => {
    const chosen = process.env.QUVIN_BUILD_LIBRARY;
    const run = runNode(MAPPED, { QUVIN_LIBRARY: chosen });
    assert.equal(run.status, 0, run.stderr);
    assert.equal(fs.realpathSync(run.stdout.trim()), fs.realpathSync(chosen));

    const missing = path.join(folder, 'no-such-folder', 'quvin.so');
    const failed = runNode(`try { require('quvin').ean128('${EXAMPLE}', '/dev/null'); }
        catch (e) { console.log(e.message); }`, { QUVIN_LIBRARY: missing });
    assert.equal(failed.status, 0, failed.stderr);
    assert.match(failed.stdout, /^the quvin library could not be loaded; tried /);
    assert.ok(failed.stdout.includes(missing), failed.stdout);
    assert.ok(!failed.stdout.includes('node_modules'), failed.stdout); // nothing else was tried
});

test('each layout gives the bytes of the quvin command', () => {
    for (const [name, [resolution, fineMode]] of Object.entries(LAYOUTS)) {
        for (const target of [at(`${name}.bmp`), new URL(`file://${at(`${name}-url.bmp`)}`)]) {
            assert.equal(quvin.ean128(EXAMPLE, target, { resolution, fineMode }), undefined);
        }
        assert.ok(fs.readFileSync(at(`${name}.bmp`)).equals(reference(name)), name);
        assert.ok(fs.readFileSync(at(`${name}-url.bmp`)).equals(reference(name)), name);
    }
    quvin.ean128(EXAMPLE, at('default.bmp'));
    assert.ok(fs.readFileSync(at('default.bmp')).equals(reference('standard')));
});

test('argument errors carry the result code, its ERR_ code and meaning, and write nothing', () => {
    const cases = [
        // label, data, options, result
        ['too short', EXAMPLE.slice(1), {}, 102],
        ['too long', EXAMPLE + '0', {}, 102],
        ['resolution 500', EXAMPLE, { resolution: 500 }, 102],
        ['resolution a fraction', EXAMPLE, { resolution: 300.5 }, 102],
        ['resolution beyond 32 bits', EXAMPLE, { resolution: 2 ** 32 + 300 }, 102],
        ['fine mode beyond 32 bits', EXAMPLE, { resolution: 600, fineMode: 2 ** 32 }, 102],
        ['a pair not two digits', BAD_PAIR, {}, 110],
        ['a character outside ASCII', '\u0661' + EXAMPLE.slice(1), {}, 110],
        ['an astral character', '\u{1F600}' + EXAMPLE.slice(1), {}, 110],
        ['resolution before data', BAD_PAIR, { resolution: 500 }, 102],
        ['a NUL in the data', EXAMPLE.slice(1) + '\0', {}, 102],
    ];
    const codes = { 102: 'ERR_QUVIN_BAD_ARGUMENT', 110: 'ERR_QUVIN_BAD_DATA' };
    const file = at('refused.bmp');
    for (const [label, data, options, result] of cases) {
        assert.throws(() => quvin.ean128(data, file, options), (error) => {
            assert.ok(error instanceof quvin.QuvinError, label);
            assert.ok(error instanceof Error, label);
            assert.equal(error.result, result, label);
            assert.equal(error.code, codes[result], label);
            assert.equal(error.path, file, label);
            assert.equal(error.message, `EAN128 returned ${result} (${quvin.MEANINGS[result]})`, label);
            assert.equal(error.errno, undefined, label);
            return true;
        });
        assert.ok(!fs.existsSync(file), label);
    }
    assert.throws(() => quvin.ean128(EXAMPLE, at('x.bmp\0.bmp')), { result: 102 });
    assert.ok(!fs.existsSync(at('x.bmp')));
});

test('write errors carry the system error as Node fs errors do', () => {
    const cases = [
        // path, result, code, syscall
        [at('labels/x.bmp'), 201, 'ENOENT', 'open'],
        [folder, 201, 'EISDIR', 'open'],
        ['/dev/full', 202, 'ENOSPC', 'write'],
    ];
    for (const [file, result, code, syscall] of cases) {
        assert.throws(() => quvin.ean128(EXAMPLE, file), (error) => {
            assert.ok(error instanceof quvin.QuvinError);
            assert.equal(error.result, result, file);
            assert.equal(error.code, code, file);
            assert.equal(error.errno, -os.constants.errno[code], file);
            assert.equal(error.syscall, syscall, file);
            assert.equal(error.path, file, file);
            return true;
        });
    }
    assert.throws(() => quvin.ean128(EXAMPLE, 'labels/x.bmp'), {
        message: 'EAN128 returned 201 (the file could not be created): labels/x.bmp: No such file or directory',
    });
});

test('a file-size limit in the legend rows is 203 with EFBIG', () => {
    const file = at('limited.bmp');
    // ulimit -f counts 512-byte blocks: the limit falls in the legend rows.
    const run = spawnSync('sh', ['-c', `ulimit -f 1 && exec "$0" -e "$1"`, process.execPath,
        `try { require('quvin').ean128('${EXAMPLE}', ${JSON.stringify(file)}); }
         catch (e) { console.log(e.result, e.code, e.errno, e.syscall); }`], { encoding: 'utf8' });
    assert.equal(run.status, 0, run.stderr);
    assert.equal(run.stdout.trim(), `203 EFBIG ${-os.constants.errno.EFBIG} write`);
    assert.equal(fs.statSync(file).size, 512);
});

test('a value of the wrong type is a TypeError, before the library sees it', () => {
    const cases = [
        ['data a number', [12345, at('x.bmp')]],
        ['data null', [null, at('x.bmp')]],
        ['data a Buffer', [Buffer.from(EXAMPLE), at('x.bmp')]],
        ['path missing', [EXAMPLE]],
        ['path a number', [EXAMPLE, 7]],
        ['options a number', [EXAMPLE, at('x.bmp'), 300]],
        ['resolution a string', [EXAMPLE, at('x.bmp'), { resolution: '300' }]],
        ['fine mode null', [EXAMPLE, at('x.bmp'), { resolution: 600, fineMode: null }]],
    ];
    for (const [label, args] of cases) {
        assert.throws(() => quvin.ean128(...args), (error) => {
            assert.ok(error instanceof TypeError, label);
            assert.equal(error.code, 'ERR_INVALID_ARG_TYPE', label);
            return true;
        }, label);
        assert.ok(!fs.existsSync(at('x.bmp')), label);
    }
});

test('8 worker threads calling at once write correct files', async () => {
    const expected = Object.fromEntries(Object.keys(LAYOUTS).map((name) => [name, reference(name)]));
    const ready = new Int32Array(new SharedArrayBuffer(4));
    const rounds = 20;
    const worker = `
        const { workerData: { ready, number, folder, rounds, layouts, data } } = require('node:worker_threads');
        const quvin = require('quvin');
        Atomics.add(ready, 0, 1);
        while (Atomics.load(ready, 0) < 8) Atomics.wait(ready, 0, Atomics.load(ready, 0), 10);
        for (let round = 0; round < rounds; round++) {
            for (const [name, [resolution, fineMode]] of Object.entries(layouts)) {
                quvin.ean128(data, folder + '/t' + number + '-' + round + '-' + name + '.bmp', { resolution, fineMode });
            }
        }`;
    const workers = Array.from({ length: 8 }, (_, number) => new Promise((resolve, reject) => {
        const w = new Worker(worker, {
            eval: true, workerData: { ready, number, folder, rounds, layouts: LAYOUTS, data: EXAMPLE },
        });
        w.on('error', reject);
        w.on('exit', (status) => (status === 0 ? resolve() : reject(new Error(`worker exited ${status}`))));
    }));
    await Promise.all(workers);
    for (let number = 0; number < 8; number++) {
        for (let round = 0; round < rounds; round++) {
            for (const name of Object.keys(LAYOUTS)) {
                const file = at(`t${number}-${round}-${name}.bmp`);
                assert.ok(fs.readFileSync(file).equals(expected[name]), `${file} differs from the quvin command's`);
            }
        }
    }
});
