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

const INSTALLED = path.dirname(require.resolve('quvin'));
const BUNDLED = path.join(INSTALLED, 'prebuilds', 'linux-x64', 'quvin.so');

test('installed from the tgz, it loads its own prebuilds/linux-x64/quvin.so', () => {
    assert.ok(INSTALLED.includes(`${path.sep}node_modules${path.sep}`), INSTALLED);
    assert.ok(fs.existsSync(path.join(INSTALLED, 'index.d.ts')));
    const version = execFileSync(CLI, ['--version'], { encoding: 'utf8' }).trim();
    assert.equal(`quvin ${require('quvin/package.json').version}`, version);
    const run = runNode(MAPPED);
    assert.equal(run.status, 0, run.stderr);
    assert.equal(fs.realpathSync(run.stdout.trim()), fs.realpathSync(BUNDLED));

    const chosen = process.env.QUVIN_BUILD_LIBRARY;
    const named = runNode(MAPPED, { QUVIN_LIBRARY: chosen });
    assert.equal(named.status, 0, named.stderr);
    assert.equal(fs.realpathSync(named.stdout.trim()), fs.realpathSync(chosen));
});

test('each layout gives the bytes of the quvin command, as a file and in memory', () => {
    for (const [name, [resolution, fineMode]] of Object.entries(LAYOUTS)) {
        for (const target of [at(`${name}.bmp`), new URL(`file://${at(`${name}-url.bmp`)}`)]) {
            assert.equal(quvin.ean128(EXAMPLE, target, { resolution, fineMode }), undefined);
        }
        assert.ok(fs.readFileSync(at(`${name}.bmp`)).equals(reference(name)), name);
        assert.ok(fs.readFileSync(at(`${name}-url.bmp`)).equals(reference(name)), name);
        const image = quvin.render(EXAMPLE, { resolution, fineMode });
        assert.ok(Buffer.isBuffer(image), name);
        assert.ok(image.equals(reference(name)), name);
    }
    quvin.ean128(EXAMPLE, at('default.bmp'));
    assert.ok(fs.readFileSync(at('default.bmp')).equals(reference('standard')));
    assert.ok(quvin.render(EXAMPLE).equals(reference('standard')));
    assert.ok(quvin.render(EXAMPLE, {}).equals(reference('standard')));
    assert.ok(quvin.render(EXAMPLE, { resolution: 600 }).equals(reference('standard')));
});

// render in a fresh node whose temporary folder is empty: it must stay
// empty, and the process must end with the descriptors it began with.
function renderAlone(script, prefix = '') {
    const temporary = fs.mkdtempSync(at('tmp-'));
    const run = spawnSync('sh', ['-c', `${prefix}exec "$0" -e "$1"`, process.execPath, `
        const quvin = require('quvin');
        const fs = require('fs');
        const open = () => fs.readdirSync('/proc/self/fd').length;
        try { quvin.render('${EXAMPLE}'); } catch {} // loaded once before counting
        const before = open();
        const results = (${script})(quvin);
        console.log(JSON.stringify({ results, leaked: open() - before }));`],
    { encoding: 'utf8', env: { ...process.env, TMPDIR: temporary } });
    assert.equal(run.status, 0, run.stderr);
    assert.deepEqual(fs.readdirSync(temporary), [], 'render left a file in the temporary folder');
    return JSON.parse(run.stdout);
}

test('render leaves no file and no descriptor behind, after an image or an error', () => {
    const { results, leaked } = renderAlone(`(quvin) => {
        const seen = [];
        for (let i = 0; i < 50; i++) {
            seen.push(quvin.render('${EXAMPLE}', { resolution: 600, fineMode: i % 3 }).length);
            try { quvin.render('${BAD_PAIR}'); } catch (e) { seen.push(e.result); }
        }
        return [...new Set(seen)];
    }`);
    assert.deepEqual(results.sort(), [reference('standard').length, reference('fine').length, 110].sort());
    assert.equal(leaked, 0);

    // A file-size limit in the legend rows: 203 with EFBIG, as for a file.
    const limited = renderAlone(`(quvin) => {
        try { quvin.render('${EXAMPLE}'); return 'rendered'; }
        catch (e) { return [e.result, e.code, e.errno, e.syscall, e.path, e.message]; }
    }`, 'ulimit -f 1 && ');
    assert.deepEqual(limited.results, [203, 'EFBIG', -os.constants.errno.EFBIG, 'write', null,
        'EAN128 returned 203 (a legend row did not reach the file): the image in memory: File too large']);
    assert.equal(limited.leaked, 0);
});

test('without /proc, render goes through a private folder and removes it', (t) => {
    // A mount namespace whose /proc is empty: no memory file can be reached
    // by a path there.
    const probe = spawnSync('unshare', ['-m', 'sh', '-c', 'mount -t tmpfs none /proc'], { encoding: 'utf8' });
    if (probe.status !== 0) {
        assert.notEqual(process.env.CI, 'true', `unshare -m: ${probe.stderr || probe.error}`);
        t.skip(`no mount namespace here (${(probe.stderr || String(probe.error)).trim()})`);
        return;
    }
    const temporary = fs.mkdtempSync(at('tmp-'));
    const script = `
        const fs = require('fs');
        const made = [];
        const mkdtempSync = fs.mkdtempSync;
        fs.mkdtempSync = (...args) => { const dir = mkdtempSync(...args); made.push([dir, fs.statSync(dir).mode & 0o777]); return dir; };
        const quvin = require('quvin');
        const images = [quvin.render('${EXAMPLE}'), quvin.render('${EXAMPLE}', { resolution: 600, fineMode: 2 })];
        console.log(JSON.stringify({ sizes: images.map((i) => i.toString('base64')), made,
            left: made.filter(([dir]) => fs.existsSync(dir)).length }));`;
    const run = spawnSync('unshare', ['-m', 'sh', '-c', 'mount -t tmpfs none /proc && exec "$0" -e "$1"', process.execPath, script],
                          { encoding: 'utf8', env: { ...process.env, TMPDIR: temporary } });
    assert.equal(run.status, 0, run.stderr);
    const { sizes, made, left } = JSON.parse(run.stdout);
    assert.ok(Buffer.from(sizes[0], 'base64').equals(reference('standard')));
    assert.ok(Buffer.from(sizes[1], 'base64').equals(reference('fine')));
    assert.equal(made.length, 2);
    for (const [dir, mode] of made) {
        assert.equal(path.dirname(dir), temporary);
        assert.equal(mode, 0o700, dir);
    }
    assert.equal(left, 0);
    assert.deepEqual(fs.readdirSync(temporary), []);
});

// A copy of the build's quvin.so whose ELF header says 64-bit ARM.
function arm64Library() {
    const file = at('arm64/quvin.so');
    fs.mkdirSync(path.dirname(file), { recursive: true });
    const image = fs.readFileSync(process.env.QUVIN_BUILD_LIBRARY);
    image.writeUInt16LE(183, 18); // e_machine EM_AARCH64
    fs.writeFileSync(file, image);
    return file;
}

// What a call says when QUVIN_LIBRARY names file: the error's code,
// platform, tried and message, as JSON.
function loadFailure(env, dir) {
    const script = `const quvin = require(${JSON.stringify(dir || 'quvin')});
        for (const call of [() => quvin.ean128('${EXAMPLE}', '/dev/null'), () => quvin.render('${EXAMPLE}')]) {
            try { call(); console.log('loaded'); }
            catch (e) { console.log(JSON.stringify({ quvin: e instanceof quvin.QuvinError, code: e.code,
                platform: e.platform, tried: e.tried, message: e.message })); }
        }`;
    const run = runNode(script, env);
    assert.equal(run.status, 0, run.stderr);
    const [first, second] = run.stdout.trim().split('\n');
    assert.equal(first, second); // render fails to load as ean128 does
    return JSON.parse(first);
}

test('a library that does not load is a QuvinError naming each file and why', () => {
    const libc = fs.readFileSync('/proc/self/maps', 'utf8').split('\n')
        .map((line) => line.split(/\s+/).pop()).find((file) => /\/libc\.so\.6$/.test(file));
    const notLibrary = at('not-a-library.so');
    fs.writeFileSync(notLibrary, 'just text\n');
    const cases = [
        // label, QUVIN_LIBRARY, the reason
        ['missing', at('no-such-folder/quvin.so'), `${at('no-such-folder/quvin.so')} is missing`],
        ['not a shared library', notLibrary, `${notLibrary} is not a shared library`],
        ['a directory', folder, `${folder} is a directory, not a shared library`],
        ['built for arm64', arm64Library(), `${at('arm64/quvin.so')} is built for aarch64; this process is x86-64`],
        ['no EAN128', libc, `${libc} has no EAN128, so it is not the quvin library`],
    ];
    // The package's own libraries for other platforms, where the build had
    // their cross compilers.
    const others = [
        ['linux-arm64/quvin.so', 'aarch64; this process is x86-64'],
        ['win32-x64/quvin.dll', 'Windows x86-64; this process is Linux x86-64'],
    ];
    for (const [file, built] of others) {
        const other = path.join(INSTALLED, 'prebuilds', file);
        if (fs.existsSync(other)) {
            cases.push([file, other, `${other} is built for ${built}`]);
        }
    }
    for (const [label, file, reason] of cases) {
        const failure = loadFailure({ QUVIN_LIBRARY: file });
        assert.ok(failure.quvin, label);
        assert.equal(failure.code, 'ERR_QUVIN_LOAD', label);
        assert.equal(failure.platform, 'linux-x64', label);
        assert.equal(failure.tried.length, 1, label); // QUVIN_LIBRARY alone is tried
        assert.equal(failure.tried[0].path, file, label);
        assert.ok(failure.tried[0].reason.startsWith(reason), `${label}: ${failure.tried[0].reason}`);
        assert.equal(failure.message, `the quvin library could not be loaded on linux-x64:\n  ${failure.tried[0].reason}`);
    }

    // The package without its library for this platform: the system's
    // loader is tried next, and the error says what the package lacks.
    const bare = at('bare/quvin');
    fs.mkdirSync(bare, { recursive: true });
    for (const name of ['index.js', 'package.json']) {
        fs.copyFileSync(path.join(INSTALLED, name), path.join(bare, name));
    }
    const failure = loadFailure({ LD_LIBRARY_PATH: '' }, bare);
    assert.match(failure.message, /^the quvin library could not be loaded on linux-x64:\n  the package holds no quvin library for linux-x64 /);
    assert.deepEqual(failure.tried.map((entry) => entry.path), ['quvin.so']);
});

test("the README's program prints the binding's error and exits 1", () => {
    const program = at('readme-label.js');
    const source = path.join(__dirname, '..', '..', '..');
    execFileSync(process.env.QUVIN_PYTHON || 'python3', [path.join(source, 'tests', 'scripts', 'readme_programs.py'),
        'extract', path.join(source, 'README.md'), 'js', program]);
    const missing = at('no-such-folder/quvin.so');
    const run = spawnSync(process.execPath, [program], {
        cwd: folder, encoding: 'utf8', env: { ...process.env, QUVIN_LIBRARY: missing },
    });
    assert.equal(run.status, 1, run.stderr);
    assert.equal(run.stderr, `the quvin library could not be loaded on linux-x64:\n  ${missing} is missing\n`);
    assert.ok(!fs.existsSync(at('label.bmp')));
});

const REFUSALS_TABLE = path.join(__dirname, '..', '..', '..', 'tests', 'support', 'refusals.tsv');

// tests/support/refusals.tsv: code, data, path, resolution, message; \0 a NUL.
function refusals() {
    return fs.readFileSync(REFUSALS_TABLE, 'utf8').split('\n')
        .filter((line) => line && !line.startsWith('#'))
        .map((line) => {
            const fields = line.split('\t').map((field) => field.replace(/\\0/g, '\0'));
            assert.equal(fields.length, 5, line);
            return { result: Number(fields[0]), data: fields[1], file: fields[2], resolution: Number(fields[3]), message: fields[4] };
        });
}

test('argument errors say what is wrong in the words of the refusals table, and write nothing', () => {
    const codes = { 102: 'ERR_QUVIN_BAD_ARGUMENT', 110: 'ERR_QUVIN_BAD_DATA' };
    const here = process.cwd();
    const work = at('refusals');
    fs.mkdirSync(work);
    process.chdir(work);
    try {
        const rows = refusals();
        assert.ok(rows.some((row) => row.file.includes('\0')) && rows.some((row) => row.data.includes('\0')));
        for (const { result, data, file, resolution, message } of rows) {
            const label = JSON.stringify([data, file, resolution]);
            assert.throws(() => quvin.ean128(data, file, { resolution }), (error) => {
                assert.ok(error instanceof quvin.QuvinError, label);
                assert.equal(error.message, message, label);
                assert.equal(error.result, result, label);
                assert.equal(error.code, codes[result], label);
                assert.equal(error.path, file, label);
                assert.equal(error.errno, undefined, label);
                return true;
            });
            if (!file.includes('\0')) {
                assert.throws(() => quvin.render(data, { resolution }), { message, result, code: codes[result] });
            }
            assert.deepEqual(fs.readdirSync(work), [], label);
        }
    } finally {
        process.chdir(here);
    }

    // What only a Node value can be: characters outside ASCII (counted as
    // code points), numbers that are no 32-bit integers.
    const refused = at('refused.bmp');
    const cases = [
        // data, options, message
        ['\u0661' + EXAMPLE.slice(1), {}, 'characters 1 and 2 of DATA (\u06615) are not two digits (error 110: a data pair is not two digits)'],
        [EXAMPLE.slice(0, 40) + '\u{1F600}', {}, 'character 41 of DATA (\u{1F600}) is not a digit (error 110: a data pair is not two digits)'],
        [EXAMPLE.slice(0, 10) + '\n' + EXAMPLE.slice(11), {}, 'characters 11 and 12 of DATA (\\n0) are not two digits (error 110: a data pair is not two digits)'],
        [EXAMPLE, { resolution: 300.5 }, 'resolution 300.5 is not 300, 400, 600 or 1200 (error 102: an argument is not accepted)'],
        [EXAMPLE, { resolution: 2 ** 32 + 300 }, 'resolution 4294967596 is not 300, 400, 600 or 1200 (error 102: an argument is not accepted)'],
        [EXAMPLE, { resolution: 600, fineMode: 2 ** 32 }, 'fineMode 4294967296 is not a whole number from -2147483648 to 2147483647 (error 102: an argument is not accepted)'],
        [EXAMPLE.slice(1), { resolution: 500 }, 'DATA is 40 characters long, not 41 (error 102: an argument is not accepted)'],
    ];
    for (const [data, options, message] of cases) {
        assert.throws(() => quvin.ean128(data, refused, options), { message });
        assert.throws(() => quvin.render(data, options), { message });
        assert.ok(!fs.existsSync(refused), message);
    }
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
        ['options an array', [EXAMPLE, at('x.bmp'), [600]]],
    ];
    for (const [label, args] of cases) {
        for (const [name, call] of [['ean128', () => quvin.ean128(...args)], ['render', () => quvin.render(args[0], args[2])]]) {
            if (name === 'render' && label.startsWith('path')) {
                continue;
            }
            assert.throws(call, (error) => {
                assert.ok(error instanceof TypeError, `${name}: ${label}`);
                assert.equal(error.code, 'ERR_INVALID_ARG_TYPE', `${name}: ${label}`);
                return true;
            }, `${name}: ${label}`);
        }
        assert.ok(!fs.existsSync(at('x.bmp')), label);
    }
});

test('an option of another name is a TypeError naming it', () => {
    const cases = [
        // options, the name refused
        [{ resolution: 600, fine_mode: 1 }, 'fine_mode'],
        [{ Resolution: 600 }, 'Resolution'],
        [{ fineMode: 1, layout: undefined }, 'layout'],
    ];
    for (const [options, name] of cases) {
        for (const call of [() => quvin.ean128(EXAMPLE, at('x.bmp'), options), () => quvin.render(EXAMPLE, options)]) {
            assert.throws(call, (error) => {
                assert.ok(error instanceof TypeError, name);
                assert.equal(error.code, 'ERR_INVALID_ARG_VALUE', name);
                assert.ok(error.message.startsWith(`The property 'options.${name}' is not an option of `), error.message);
                return true;
            });
        }
        assert.ok(!fs.existsSync(at('x.bmp')), name);
    }
});

test('8 worker threads calling at once write and render correct images', async () => {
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
                require('fs').writeFileSync(folder + '/r' + number + '-' + round + '-' + name + '.bmp',
                                            quvin.render(data, { resolution, fineMode }));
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
                for (const kind of ['t', 'r']) {
                    const file = at(`${kind}${number}-${round}-${name}.bmp`);
                    assert.ok(fs.readFileSync(file).equals(expected[name]), `${file} differs from the quvin command's`);
                }
            }
        }
    }
});
