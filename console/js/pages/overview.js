// Overview: the device, its disks, cameras, network interfaces and alarms,
// and the rights of the person logged in.

import { getJson } from '../api.js';
import { h, section, table, mib, say, notice } from '../dom.js';
import { RIGHTS, TYPES } from '../common.js';

export const title = 'Overview';

export function diskType(t) {
    return { 3: 'network (NFS)', 10: 'network (SMB/CIFS)', 4: 'RAID array' }[t] || 'local disk';
}
export function diskState(d) {
    if (d.state === 2) return h('span', { class: 'state-bad' }, 'not found');
    if (d.bUsable === 1) return h('span', { class: 'state-ok' }, 'ready');
    return h('span', { class: 'state-bad' }, d.state === 0 ? 'not usable' : `state ${d.state}`);
}
export function connected(c) {
    return c.connectState === 1 || c.state === 1
        ? h('span', { class: 'state-ok' }, 'connected')
        : h('span', { class: 'state-bad' }, 'not connected');
}

// Each block loads on its own, so one that fails leaves the others.
function block(title, load) {
    const status = notice();
    const body = h('div', {}, h('p', {}, 'Loading…'));
    const card = section(title, status, body);
    load().then((content) => { body.replaceChildren(content); card.dataset.ready = '1'; })
        .catch((e) => { body.replaceChildren(); say(status, e.message, 'error'); card.dataset.ready = '1'; });
    return card;
}

function facts(pairs) {
    return h('dl', { class: 'facts' }, pairs.filter(([, v]) => v !== undefined && v !== '').map(([k, v]) => [h('dt', {}, k), h('dd', {}, String(v))]));
}

export async function render(root, ctx) {
    const me = ctx.rights;
    const you = section('You',
        facts([['User', decodeURIComponent((document.cookie.match(/(?:^|; )userName=([^;]*)/) || [])[1] || '')],
            ['Type', me ? TYPES[me.type] || String(me.type) : '']]),
        me ? h('ul', { class: 'rights', 'aria-label': 'Your rights' },
            RIGHTS.map(([k, name]) => h('li', {}, `${name}: ${me.rights['remote' + k] ? 'yes' : 'no'}`))) : null);

    const device = block('Device', async () => {
        const d = await getJson('1009');
        return facts([['Name', d.deviceName], ['Model', d.product], ['Serial number', d.sn], ['Software', d.software],
            ['Hardware', d.hwver], ['MAC address', d.macAddress], ['Up time', String(d.uptime || '').trim()]]);
    });

    const disks = block('Disks', async () => {
        const d = await getJson('6100');
        const list = Array.isArray(d.HDD) ? d.HDD : [];
        if (!list.length) return h('p', {}, 'No disks.');
        return table('Disks', ['Slot', 'Name', 'Kind', 'Size', 'Used', 'Free', 'State'],
            list.map((x) => [String(x.portId), x.vendorName + (x.address ? ` (${x.address}:${x.directory})` : ''),
                diskType(x.hddType), mib(x.totalSize), mib(x.usedSize), mib(x.freeSize), diskState(x)]), { id: 'overview-disks' });
    });

    const cams = block('Cameras', async () => {
        const d = await getJson('2001');
        const list = Array.isArray(d.IPC) ? d.IPC : [];
        if (!list.length) return h('p', {}, 'No cameras.');
        return table('Cameras', ['Channel', 'Name', 'Address', 'Model', 'Connection'],
            list.map((c) => [String(c.id + 1), c.name, c.ipAddr, c.model, connected(c)]), { id: 'overview-cameras' });
    });

    const nets = block('Network interfaces', async () => {
        const d = await getJson('8000');
        const list = Array.isArray(d.netif) ? d.netif : [];
        return table('Network interfaces', ['Interface', 'Link', 'Address', 'Netmask', 'Gateway', 'MAC'],
            list.map((n) => [n.ifname, n.state === 1 ? h('span', { class: 'state-ok' }, 'up') : h('span', { class: 'state-bad' }, 'down'),
                (n.ipAddr || '—') + (n.dhcpEnable ? ' (DHCP)' : ''), n.netmask || '—', n.gateway || '—', n.MAC]));
    });

    const alarms = block('Alarms', async () => {
        const d = await getJson('8003');
        const cams = (Array.isArray(d.cameras) ? d.cameras : []).filter((c) => c.motionOn || c.videolossOn);
        const ins = (Array.isArray(d.alarmIn) ? d.alarmIn : []).filter((a) => a.state);
        const outs = (Array.isArray(d.alarmOut) ? d.alarmOut : []).filter((a) => a.state);
        const rows = [
            ...cams.map((c) => [`Channel ${c.id + 1}` + (c.name ? ` — ${c.name}` : ''), [c.motionOn ? 'motion' : '', c.videolossOn ? 'video loss' : ''].filter(Boolean).join(', ')]),
            ...ins.map((a) => [`Alarm input ${a.id + 1}` + (a.name ? ` — ${a.name}` : ''), 'active']),
            ...outs.map((a) => [`Alarm output ${a.id + 1}` + (a.name ? ` — ${a.name}` : ''), 'on']),
        ];
        if (!rows.length) return h('p', {}, 'No alarm is active.');
        return table('Active alarms', ['Source', 'Alarm'], rows);
    });

    root.append(h('div', { class: 'grid2' }, you, device), disks, cams, h('div', { class: 'grid2' }, nets, alarms));
}
